#!/bin/sh
# Runs a scripted session of examples/ as the README tells a new user to, in
# a scratch copy of the folder, and checks what it leaves behind.
#
#   example_session.sh xor|digits EXAMPLES_DIR PROGRAM [OTHER_PROGRAM]
#   example_session.sh xor|digits EXAMPLES_DIR PROGRAM --expect|--record FOLDER
#
# With one program the session runs at the present local time, so every run
# starts from other random weights: the recipe of the tour must work from
# any of them. With a second program both run at a local time of half past
# midnight, whose seed is always the same, and must write the same screens,
# network and log, byte for byte. With --expect the one program runs at half
# past midnight and must write the very bytes kept in FOLDER (written by
# --record on x86-64): every build, on every processor, writes them.
#
# BPNET_EMULATOR, when set, is the command the programs run under (qemu-aarch64
# for a cross build).
set -eu
session=$1
examples=$2
program=$3
other=${4-}
kept=
case $other in
  --expect|--record) mode=$other; kept=${5:?"$mode needs a folder"}; other= ;;
  *) mode= ;;
esac
emulator=${BPNET_EMULATOR-}
# The runs change folder: names given relative to this one must still work.
absolute() { case $1 in /*|'') echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
examples=$(absolute "$examples")
program=$(absolute "$program")
other=$(absolute "$other")
kept=$(absolute "$kept")

# The second program knows best whether this processor runs it (it refuses
# in one line where it cannot), on any system, with or without /proc.
if [ -n "$other" ]; then
  $emulator "$other" --version >/dev/null 2>&1 || { echo "this processor cannot run $other; skipped"; exit 77; }
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bpnet-example-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED ($1): $2"
  exit 1
}

# A time zone in which the local time is now half past midnight; any local
# time in the hour after midnight gives the same seed.
half_past_midnight() {
  offset=$(( ($(date -u +%s) % 86400 - 1800 + 86400) % 86400 ))
  printf 'BPN+%02d:%02d:%02d' $((offset / 3600)) $((offset / 60 % 60)) $((offset % 60))
}

# run FOLDER PROGRAM [TZ]: the session in a fresh copy of the examples.
run() {
  folder=$scratch/$1
  mkdir "$folder"
  cp "$examples"/* "$folder"/
  cd "$folder"
  if [ "$session" = digits ]; then
    head -n 750 digits.trn > digits-train.trn
    tail -n 297 digits.trn > digits-test.pro
  fi
  status=0
  if [ -n "${3-}" ]; then
    echo "$1: $2 < $session-session.txt, at local time $(TZ=$3 date +%T)"
    TZ=$3 $emulator "$2" < "$session-session.txt" > screens.txt || status=$?
  else
    echo "$1: $2 < $session-session.txt, at local time $(date +%T)"
    $emulator "$2" < "$session-session.txt" > screens.txt || status=$?
  fi
  [ "$status" -eq 0 ] || fail "$1" "exit status $status, expected 0 after the session's quit"
  check "$1"
  cd "$scratch"
}

# The error the main menu showed last.
last_error() {
  grep -a 'error:  ' screens.txt | tail -n 1 | awk '{ print $NF }'
}

check() {
  case $session in
    xor)
      [ -s xor-trained.net ] || fail "$1" "xor-trained.net was not saved"
      [ -s xor.log ] || fail "$1" "xor.log was not written"
      error=$(last_error)
      awk -v e="$error" 'BEGIN { exit !(e < 0.01) }' || fail "$1" "training stopped at error $error, not below 0.01"
      # Every logged output on the right side of 0.5, in the order of xor.pro.
      awk 'NF == 0 { next } { line[++n] = $0 }
           END {
             split("0 1 1 0", want, " ")
             if (n != 8) { print "the log holds " n " lines, not 4 productions"; exit 1 }
             for (i = 1; i <= 4; i++) {
               out = line[2 * i] + 0
               if ((out > 0.5) != (want[i] == 1)) { print "production " i ": " line[2 * i - 1] " gave " out; exit 1 }
             }
           }' xor.log || fail "$1" "xor.log does not hold exclusive or"
      ;;
    digits)
      [ -s digits.net ] || fail "$1" "digits.net was not saved"
      [ -s digits.log ] || fail "$1" "digits.log was not written"
      score=$(awk -v outputs=10 -f count-correct.awk digits-test.pro digits.log)
      echo "$1: final error $(last_error), $score"
      # The tour reaches 88 to 92 % from any start tried; far less means it broke.
      echo "$score" | awk '{ exit !($3 == 297 && $1 >= 255) }' || fail "$1" "$score, expected at least 255 of 297"
      ;;
    *)
      fail "$session" "no such session"
      ;;
  esac
}

# What a session leaves: its screens, log and network.
outputs="screens.txt $session.log $([ "$session" = xor ] && echo xor-trained.net || echo digits.net)"

if [ -n "$mode" ]; then
  run first "$program" "$(half_past_midnight)"
  for file in $outputs; do
    if [ "$mode" = --record ]; then
      mkdir -p "$kept"
      cp "first/$file" "$kept/$file"
    else
      cmp "$kept/$file" "first/$file" || fail "kept" "$file differs from $kept/$file"
    fi
  done
elif [ -z "$other" ]; then
  run clock "$program"
else
  zone=$(half_past_midnight)
  run first "$program" "$zone"
  run second "$other" "$zone"
  for file in $outputs; do
    cmp "first/$file" "second/$file" || fail "both" "$file differs between $program and $other"
  done
fi
echo "ok"
