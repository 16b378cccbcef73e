#!/bin/sh
# The digits tour of examples/ with a seed and a trace, as the README shows
# it: twice with the same seed it writes the same screens, network, log and
# trace (all but the trace's seconds, which no two runs share); without the
# trace, and on the other program, the same screens and files; and gnuplot
# draws the trace with examples/plot-trace.gp.
#
#   trace_session.sh EXAMPLES_DIR PROGRAM OTHER_PROGRAM
#
# BPNET_EMULATOR, when set, is the command the programs run under.
set -eu
emulator=${BPNET_EMULATOR-}
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
examples=$(absolute "$1")
program=$(absolute "$2")
other=$(absolute "$3")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bpnet-trace-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $1"
  exit 1
}

# run FOLDER PROGRAM [ARGUMENTS...]: the session in a fresh copy of the examples.
run() {
  folder=$scratch/$1
  shift
  mkdir "$folder"
  cp "$examples"/* "$folder"/
  (
    cd "$folder"
    head -n 750 digits.trn > digits-train.trn
    tail -n 297 digits.trn > digits-test.pro
    $emulator "$@" < digits-session.txt > screens.txt || fail "$* exited with status $?"
  )
  echo "$folder: $*"
}

# same FIRST SECOND: the same screens, network and log.
same() {
  for file in screens.txt digits.net digits.log; do
    cmp "$scratch/$1/$file" "$scratch/$2/$file" || fail "$file differs between $1 and $2"
  done
}

# Every column but the seconds.
without_seconds() { cut -d, -f1-5,7 "$1"; }

run first "$program" --seed 4242 --trace run.csv
without_seconds "$scratch/first/run.csv" > "$scratch/first.rows"
# Under an emulator, which takes a minute a run, the repeated run and the
# run without the trace are left to the native builds.
if [ -z "$emulator" ]; then
  run second "$program" --seed 4242 --trace run.csv
  run plain "$program" --seed 4242
  same first second
  same first plain
  without_seconds "$scratch/second/run.csv" > "$scratch/second.rows"
  cmp "$scratch/first.rows" "$scratch/second.rows" || fail "the traces differ in more than the seconds"
fi

rows=$(wc -l < "$scratch/first/run.csv")
[ "$rows" -eq 501 ] || fail "the trace holds $rows lines, not a header and 500 epochs"
head -n 1 "$scratch/first/run.csv" | od -c | grep -q '\\r  \\n' || fail "the header does not end in CRLF"
# The other program knows best whether this processor runs it.
if $emulator "$other" --version > /dev/null 2>&1; then
  run other "$other" --seed 4242 --trace run.csv
  same first other
  without_seconds "$scratch/other/run.csv" > "$scratch/other.rows"
  cmp "$scratch/first.rows" "$scratch/other.rows" || fail "the two programs' traces differ"
else
  echo "this processor cannot run $other; it was not compared"
fi

command -v gnuplot > /dev/null 2>&1 || { echo "gnuplot is not installed; the plot was not drawn"; exit 77; }
(
  cd "$scratch/first"
  gnuplot -e "trace='run.csv'; out='run.png'" plot-trace.gp || fail "gnuplot failed"
  gnuplot -e "trace='run.csv'" plot-trace.gp > plot.txt || fail "gnuplot failed on the text terminal"
)
size=$(wc -c < "$scratch/first/run.png")
head -c 8 "$scratch/first/run.png" | od -c | grep -q 'P   N   G' || fail "run.png is not a PNG"
[ "$size" -gt 10000 ] && [ "$size" -lt 1000000 ] || fail "run.png takes $size bytes"
grep -q 'network 1' "$scratch/first/plot.txt" || fail "the text plot has no line for the network"
echo "ok: run.png, $size bytes"
