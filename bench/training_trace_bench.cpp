// What the trace costs: the digits on a 64-32-10 network trained 2000
// epochs as "l" trains them, watched, with and without a trace, on the
// compiled engine and on the records. The trace wants the error after every
// epoch; where the engine measures it on the next epoch's passes that is
// free, elsewhere it is one more pass an epoch. One thread, so that the
// processor time is the measure: on a shared machine the time on the clock
// says more about the neighbours.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "learning/train_epochs.h"
#include "learning/training_trace.h"
#include "learning/training_watch.h"
#include "state/state.h"
#include "text/text_reader.h"
#include "training/training_file.h"

namespace {

const std::string kDataDir = BPNET_DATA_DIR;
constexpr std::int16_t kEpochs = 2000;

// The digits and a 64-32-10 network fully joined, weights uniform in
// [-0.5, 0.5] from a fixed seed.
bool set_up(SimulatorState& state, benchmark::State& bench) {
  std::optional<TextReader> file = TextReader::open(kDataDir + "/digits.trn");
  TrainingFileResult read = file ? read_training_set(*file, 64, 10) : TrainingFileResult{};
  if (!read.set) {
    bench.SkipWithError("digits.trn does not load");
    return false;
  }
  state.training_set = std::move(*read.set);
  std::mt19937 draw(6432);
  create_layers(state.network, 3);
  Layer* layer = state.network.first_layer;
  for (const int count : {64, 32, 10}) {
    append_nodes(state.network, layer, count, 0.0f, 0.0f);
    layer = layer->next;
  }
  for (layer = state.network.first_layer; layer->next != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      connect_node_to_layer(state.network, node, layer->next, [&] {
        return static_cast<float>(static_cast<double>(draw() >> 8) / 16777216.0 - 0.5);
      });
    }
  }
  return true;
}

void BM_TrainDigits(benchmark::State& bench, bool compiled, bool traced) {
  const std::string name = std::string{P_tmpdir} + "/bpnet-trace-bench.csv";
  for (auto _ : bench) {
    bench.PauseTiming();
    SimulatorState state;
    if (!set_up(state, bench)) return;
    ScriptConsole console{""};
    std::string reason;
    std::unique_ptr<TrainingTrace> trace = traced ? TrainingTrace::open(name, reason) : nullptr;
    if (traced && !trace) {
      bench.SkipWithError(("cannot trace: " + reason).c_str());
      return;
    }
    bench.ResumeTiming();
    if (trace) trace->begin(state, console);
    TrainingWatch watch{console, kEpochs, trace.get()};
    benchmark::DoNotOptimize(train_epochs(state, console, kEpochs, 0, EngineOptions{.compiled = compiled, .threads = 1}, &watch));
    if (trace) trace->end();
  }
  std::remove(name.c_str());
  bench.counters["seconds_per_epoch"] = benchmark::Counter(
      kEpochs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_TrainDigits, compiled_untraced, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrainDigits, compiled_traced, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrainDigits, records_untraced, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrainDigits, records_traced, false, true)->Unit(benchmark::kMillisecond);

}  // namespace
