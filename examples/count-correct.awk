# Counts the productions of a production log whose largest output names the
# right class: the class of a pair is the position of the largest of its
# last `outputs` numbers (one-hot targets), and the log's productions are
# matched with the pairs in order.
#
#   awk -v outputs=10 -f count-correct.awk digits-test.pro digits.log
#
# The first file holds one pair a line (inputs, then targets); the second is
# the log that "f" wrote with the log ON: per production the input values,
# then the output values, then an empty line.
BEGIN { if (outputs < 1) outputs = 10 }
FNR == NR {
  truth[++pairs] = largest_field()
  next
}
NF == 0 { if (count) finish(); next }
{ for (i = 1; i <= NF; i++) value[++count] = $i + 0 }
END {
  if (count) finish()
  printf "%d of %d correct (%.1f %%)\n", right, runs, runs ? 100 * right / runs : 0
  if (runs != pairs) printf "warning: %d productions but %d pairs\n", runs, pairs > "/dev/stderr"
}
function largest_field(   i, best) {
  best = 1
  for (i = 2; i <= outputs; i++)
    if ($(NF - outputs + i) + 0 > $(NF - outputs + best) + 0) best = i
  return best
}
function finish(   i, best) {
  best = 1
  for (i = 2; i <= outputs; i++)
    if (value[count - outputs + i] > value[count - outputs + best]) best = i
  if (best == truth[++runs]) right++
  count = 0
}
