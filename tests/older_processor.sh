#!/usr/bin/env bash
# bpnet186 on an emulated processor without x86-64-v3 (qemu's baseline
# model): one line on standard error, status 1, no illegal instruction;
# bpnet runs there. Skipped (77) where qemu's user-mode emulator is missing.
# Usage: tests/older_processor.sh BPNET BPNET186
set -uo pipefail
qemu="$(command -v qemu-x86_64 || true)"
[ -n "$qemu" ] || { echo "qemu-x86_64 is not installed; skipped"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

"$qemu" -cpu qemu64 "$2" --version </dev/null >"$scratch/out" 2>"$scratch/error"
status=$?
line='^bpnet186: this processor lacks the x86-64-v3 instructions .*; use bpnet instead$'
[ "$status" -eq 1 ] || { echo "bpnet186 ended with status $status, not 1"; failed=1; }
[ ! -s "$scratch/out" ] || { echo "bpnet186 wrote to standard output"; failed=1; }
[ "$(wc -l <"$scratch/error")" -eq 1 ] && grep -q "$line" "$scratch/error" ||
  { echo "bpnet186's standard error is not the one line:"; cat "$scratch/error"; failed=1; }

printf '\nq\ny\n' | "$qemu" -cpu qemu64 "$1" >"$scratch/out" 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "bpnet ended with status $status on the baseline processor"; failed=1; }
exit "$failed"
