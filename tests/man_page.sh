#!/bin/sh
# The manual page describes every letter that each menu offers, and renders
# without a single warning where groff is installed.
#
#   man_page.sh PAGE SOURCE_DIR
set -eu
page=$1
src=$2
status=0

# The letters a menu lists when it asks again, as the program prints them.
check_letters() {
  letters=$(grep -o 'Enter one[^(]*([a-z ,]*)' "$src/$1" | sed 's/.*(//; s/[),]//g')
  [ -n "$letters" ] || { echo "$1: no menu letters found"; status=1; return; }
  for letter in $letters; do
    awk -v section="$2" -v letter="$letter" '
      /^\.S[HS] / { inside = index($0, section) > 0; next }
      inside && previous == ".TP" && $0 == ".B " letter { found = 1 }
      { previous = $0 }
      END { exit !found }' "$page" || { echo "$2: the letter $letter is not described"; status=1; }
  done
}
check_letters app/main_menu.cpp "Main menu"
check_letters learning/transfer_menu.cpp "Transfer"
check_letters edit/edit_commands.cpp "Edit"
check_letters productions/production_commands.cpp "Production menu"

if command -v groff > /dev/null 2>&1; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$warnings"
    status=1
  fi
else
  echo "groff is not installed: the rendering was not checked"
fi
exit $status
