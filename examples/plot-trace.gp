# Draws the learning curve of a trace that bpnet --trace wrote: the error
# (on a log scale) and eta against the epoch, one line for each network the
# session built or loaded.
#
#   gnuplot -e "trace='run.csv'; out='run.png'" examples/plot-trace.gp
#   gnuplot -e "trace='run.csv'" examples/plot-trace.gp     (text, on the terminal)
#
# The trace's columns: network,epoch,eta,alpha,error,seconds,seed.

if (!exists("trace")) trace = 'run.csv'
set datafile separator ','
set datafile columnheaders

if (exists("out")) {
  set terminal pngcairo size 800,600 font ",10" noenhanced
  set output out
} else {
  set terminal dumb size 100,45 noenhanced
}

stats trace using 1 nooutput
networks = int(STATS_max)
stats trace using 7 nooutput
seed = sprintf("%.0f", STATS_max)

set multiplot layout 2,1 title sprintf("%s  (seed %s)", trace, seed)
set grid
set key top right
set xlabel "epoch"

set ylabel "error"
set logscale y
plot for [n=1:networks] trace using 2:(column(1) == n ? column(5) : NaN) \
     with lines linewidth 2 title sprintf("network %d", n)

unset logscale y
set ylabel "eta"
# An eta that never changes is a line across the middle.
stats trace using 3 nooutput name "ETA"
if (ETA_min == ETA_max) {
  room = ETA_min == 0 ? 1 : abs(ETA_min)
  set yrange [ETA_min - room : ETA_max + room]
}
plot for [n=1:networks] trace using 2:(column(1) == n ? column(3) : NaN) \
     with lines linewidth 2 title sprintf("network %d", n)
unset multiplot
