// Training speed of the reference engine: one epoch of batch
// back-propagation over the digits set (1797 pairs, 64 inputs, 10 outputs).
// Reports the time of one epoch and connection updates per second, edges
// times pairs per second. Later, faster engines must match this one bit for
// bit; these figures are what they are measured against.
#include <benchmark/benchmark.h>

#include <string>

#include "learning/backprop.h"
#include "learning/error.h"
#include "state/state.h"
#include "storage/network_file.h"
#include "text/text_reader.h"
#include "training/training_file.h"

namespace {

const std::string kDataDir = BPNET_DATA_DIR;

long long count_edges(const Network& network) {
  long long edges = 0;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (const Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) ++edges;
    }
  }
  return edges;
}

bool load(SimulatorState& state, const std::string& network_file, const std::string& set_file,
          benchmark::State& bench) {
  std::optional<TextReader> net = TextReader::open(kDataDir + "/" + network_file);
  if (!net) {
    bench.SkipWithError(("cannot open " + network_file).c_str());
    return false;
  }
  auto read = read_network(*net);
  if (auto* error = std::get_if<FileError>(&read)) {
    bench.SkipWithError(error->message().c_str());
    return false;
  }
  LoadedNetwork& loaded = std::get<LoadedNetwork>(read);
  state.network = std::move(loaded.network);
  state.eta = loaded.parameters.eta;
  state.alpha = loaded.parameters.alpha;
  state.eta_bound = loaded.parameters.eta_bound;
  state.eta_increase_rate = loaded.parameters.eta_increase_rate;
  state.amplitude = loaded.parameters.amplitude;
  state.symmetric = loaded.parameters.symmetric;
  state.network_defined = true;
  std::optional<TextReader> file = TextReader::open(kDataDir + "/" + set_file);
  if (!file) {
    bench.SkipWithError(("cannot open " + set_file).c_str());
    return false;
  }
  TrainingFileResult result =
      read_training_set(*file, count_input_nodes(state.network), count_output_nodes(state.network));
  if (!result.set) {
    bench.SkipWithError(result.error.message().c_str());
    return false;
  }
  state.training_set = std::move(*result.set);
  state.training_set_loaded = true;
  return true;
}

void report(benchmark::State& bench, const SimulatorState& state) {
  const double updates = static_cast<double>(count_edges(state.network)) *
                         static_cast<double>(state.training_set.size());
  bench.counters["seconds_per_epoch"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["connection_updates_per_second"] =
      benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
}

// The network learns as the iterations go on, exactly as "l" would train it.
void BM_TrainEpoch(benchmark::State& bench, const char* network_file, const char* set_file) {
  SimulatorState state;
  if (!load(state, network_file, set_file, bench)) return;
  LearningParameters parameters{state.eta, state.alpha, state.eta_bound, state.eta_increase_rate};
  float previous_dot_product = 0.0f;
  adapt_learning_rate(state.network, parameters, previous_dot_product);
  for (auto _ : bench) {
    run_epoch(state.network, state.training_set, state.amplitude, state.symmetric, parameters,
              previous_dot_product);
  }
  report(bench, state);
}

// One error measure, as every 20th epoch and "f" pay for it.
void BM_ComputeError(benchmark::State& bench, const char* network_file, const char* set_file) {
  SimulatorState state;
  if (!load(state, network_file, set_file, bench)) return;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(compute_error(state.network, state.training_set, state.amplitude, state.symmetric));
  }
  bench.counters["seconds_per_call"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_TrainEpoch, digits_64_32_10, "net-64-32-10.net", "digits.trn")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrainEpoch, digits_64_128_10, "net-64-128-10.net", "digits.trn")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComputeError, digits_64_32_10, "net-64-32-10.net", "digits.trn")
    ->Unit(benchmark::kMillisecond);

}  // namespace
