#!/bin/sh
# A CSV file with a header row made into a training set as the README and
# the manual show it, then loaded and viewed with the edit menu's t.
#
#   csv_training_set.sh EXAMPLES_DIR PROGRAM
#
# BPNET_EMULATOR, when set, is the command the program runs under.
set -eu
emulator=${BPNET_EMULATOR-}
examples=$1
program=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bpnet-csv-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cp "$examples/xor.net" .
printf 'a,b,a xor b\n0,0,0\n0,1,1\n1,0,1\n1,1,0\n' > data.csv

tail -n +2 data.csv | tr ',' ' ' > data.trn

printf '\nb\ny\nxor.net\nt\ndata.trn\ne\nt\n\n\nq\nq\ny\n' | $emulator "$program" > screens.txt
tr -d '\f' < screens.txt | grep -a -o '\(In\|Out\)put vector:.*' | tr -s ' ' > listed.txt
cat > expected.txt <<'END'
Input vector: 0.000 0.000
Output vector: 0.000
Input vector: 0.000 1.000
Output vector: 1.000
Input vector: 1.000 0.000
Output vector: 1.000
Input vector: 1.000 1.000
Output vector: 0.000
END
diff expected.txt listed.txt || { echo "FAILED: the set read is not the CSV's"; exit 1; }
echo ok
