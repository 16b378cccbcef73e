// What watching training costs: the exclusive-or network (9 edges, 4
// pairs), the smallest a user trains, for 32767 epochs (the most one "l"
// runs), with and without the watch that "l" puts on it for Ctrl-C and the
// status line. The two times should not differ measurably.
#include <benchmark/benchmark.h>

#include <string>

#include "learning/train_epochs.h"
#include "learning/training_watch.h"
#include "state/state.h"
#include "storage/network_file.h"
#include "text/text_reader.h"
#include "training/training_file.h"

namespace {

const std::string kDataDir = BPNET_DATA_DIR;

bool load_xor(SimulatorState& state, benchmark::State& bench) {
  std::optional<TextReader> net = TextReader::open(kDataDir + "/xor.net");
  std::optional<TextReader> set = TextReader::open(kDataDir + "/xor.trn");
  if (!net || !set) {
    bench.SkipWithError("cannot open xor.net or xor.trn");
    return false;
  }
  auto read = read_network(*net);
  if (!std::holds_alternative<LoadedNetwork>(read)) {
    bench.SkipWithError("xor.net does not load");
    return false;
  }
  state.network = std::move(std::get<LoadedNetwork>(read).network);
  TrainingFileResult result = read_training_set(*set, 2, 1);
  if (!result.set) {
    bench.SkipWithError("xor.trn does not load");
    return false;
  }
  state.training_set = std::move(*result.set);
  return true;
}

void BM_TrainXor(benchmark::State& bench, bool watched) {
  constexpr std::int16_t kEpochs = 32767;
  for (auto _ : bench) {
    bench.PauseTiming();
    SimulatorState state;
    if (!load_xor(state, bench)) return;
    ScriptConsole console{""};
    bench.ResumeTiming();
    if (watched) {
      TrainingWatch watch{console, kEpochs};
      benchmark::DoNotOptimize(train_epochs(state, console, kEpochs, 0, {}, &watch));
    } else {
      benchmark::DoNotOptimize(train_epochs(state, console, kEpochs, 0));
    }
  }
  bench.counters["seconds_per_epoch"] = benchmark::Counter(
      kEpochs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_TrainXor, unwatched, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrainXor, watched, true)->Unit(benchmark::kMillisecond);

}  // namespace
