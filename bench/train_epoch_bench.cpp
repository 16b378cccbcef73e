// Training speed: one epoch of batch back-propagation on the record engine,
// and on the compiled engine with one and with two threads. Reports the time
// of an epoch and edges x pairs per second; and an epoch with its error
// asked after it, through the engines' front, on each engine. The data is made here: the
// digits set of the examples folder with networks built from a fixed seed, a
// synthetic set of 784 inputs, and exclusive-or.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/compiled_trainer.h"
#include "engine/training_engine.h"
#include "network/backprop.h"
#include "state/state.h"
#include "text/text_reader.h"
#include "training/training_file.h"

namespace {

const std::string kDataDir = BPNET_DATA_DIR;

// Uniform in [-half, half] from 24 random bits.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  float uniform(float low, float high) {
    const double unit = static_cast<double>(engine_() >> 8) / 16777216.0;
    return static_cast<float>(low + (double{high} - low) * unit);
  }

 private:
  std::mt19937 engine_;
};

// Layers joined fully, as the build command joins them; weights drawn in
// that order, thresholds 0. With skip, each node is joined to every later
// layer too, the next one first.
void build(Network& network, const std::vector<int>& sizes, float half, std::uint32_t seed, bool skip) {
  Draw draw(seed);
  create_layers(network, static_cast<int>(sizes.size()));
  Layer* layer = network.first_layer;
  for (int count : sizes) {
    append_nodes(network, layer, count, 0.0f, 0.0f);
    layer = layer->next;
  }
  for (layer = network.first_layer; layer->next != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (Layer* later = layer->next; later != nullptr; later = skip ? later->next : nullptr) {
        connect_node_to_layer(network, node, later, [&] { return draw.uniform(-half, half); });
      }
    }
  }
}

TrainingSet digits() {
  std::optional<TextReader> file = TextReader::open(kDataDir + "/digits.trn");
  if (!file) return {};
  TrainingFileResult result = read_training_set(*file, 64, 10);
  return result.set ? std::move(*result.set) : TrainingSet{};
}

// Ten random prototypes in [0,1]^784; each pair is one of them times 0.7
// plus uniform noise times 0.3, with a one-hot target for its class.
TrainingSet synthetic(int pairs) {
  Draw draw(2000784);
  std::vector<std::vector<float>> prototypes(10);
  for (auto& prototype : prototypes) {
    for (int i = 0; i < 784; ++i) prototype.push_back(draw.uniform(0.0f, 1.0f));
  }
  TrainingSet set(static_cast<std::size_t>(pairs));
  for (std::size_t p = 0; p < set.size(); ++p) {
    const std::size_t c = (p * 7 + p / 10) % 10;
    for (float x : prototypes[c]) {
      set[p].inputs.push_back(static_cast<float>(0.7 * x + 0.3 * draw.uniform(0.0f, 1.0f)));
    }
    set[p].targets.assign(10, 0.0f);
    set[p].targets[c] = 1.0f;
  }
  return set;
}

TrainingSet exclusive_or() { return {{{0, 0}, {0}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {0}}}; }

struct BenchCase {
  const char* name;
  std::vector<int> sizes;
  float half;
  std::uint32_t seed;
  TrainingSet (*data)();
  bool skip = false;  // every layer joined to every later one
};

const BenchCase kCases[] = {
    {"digits_64_32_10", {64, 32, 10}, 0.5f, 6432, digits},
    {"digits_64_32_10_skip", {64, 32, 10}, 0.5f, 6432, digits, true},
    {"digits_64_128_10", {64, 128, 10}, 0.5f, 64128, digits},
    {"synth_784_128_10", {784, 128, 10}, 0.5f, 784128, [] { return synthetic(2000); }},
    {"synth200_784_128_10_small", {784, 128, 10}, 0.05f, 784129, [] { return synthetic(200); }},
    {"xor_2_2_1", {2, 2, 1}, 0.5f, 221, exclusive_or},
};

bool set_up(SimulatorState& state, const BenchCase& c, benchmark::State& bench) {
  build(state.network, c.sizes, c.half, c.seed, c.skip);
  state.training_set = c.data();
  if (state.training_set.empty()) {
    bench.SkipWithError("no training set");
    return false;
  }
  return true;
}

void report(benchmark::State& bench, const BenchCase& c, const SimulatorState& state) {
  double edges = 0.0;
  for (std::size_t l = 1; l < c.sizes.size(); ++l) {
    for (std::size_t m = c.skip ? 0 : l - 1; m < l; ++m) edges += static_cast<double>(c.sizes[m]) * c.sizes[l];
  }
  const double updates = edges * static_cast<double>(state.training_set.size());
  bench.counters["seconds_per_epoch"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["edges_x_pairs_per_s"] =
      benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
}

// The network learns as the iterations go on, exactly as "l" would train it.
void records(benchmark::State& bench, const BenchCase& c) {
  SimulatorState state;
  if (!set_up(state, c, bench)) return;
  LearningParameters parameters = state.learning;
  float previous_dot_product = 0.0f;
  clear_accumulators_and_adapt(state.network, parameters, previous_dot_product);
  for (auto _ : bench) {
    run_epoch(state.network, state.training_set, state.transfer, parameters,
              previous_dot_product);
  }
  report(bench, c, state);
}

void compiled(benchmark::State& bench, const BenchCase& c, int threads) {
  SimulatorState state;
  if (!set_up(state, c, bench)) return;
  EngineOptions options;
  options.threads = threads;
  auto trainer = compile_trainer(state.network, state.training_set, state.transfer, options);
  if (!trainer) {
    bench.SkipWithError("not compiled");
    return;
  }
  LearningParameters parameters = state.learning;
  float previous_dot_product = 0.0f;
  trainer->clear_accumulators_and_adapt(parameters, previous_dot_product);
  for (auto _ : bench) {
    if (!trainer->run_epoch(parameters, previous_dot_product)) {
      bench.SkipWithError("declined an epoch");
      return;
    }
  }
  report(bench, c, state);
}

// An epoch with its error asked after it, as a trace of every epoch asks
// it, through the engines' front: measured on the next epoch's passes, it
// should cost next to nothing beside the epoch.
void epoch_and_error(benchmark::State& bench, const BenchCase& c, bool compiled) {
  SimulatorState state;
  if (!set_up(state, c, bench)) return;
  EngineOptions options;
  options.compiled = compiled;
  TrainingEngine engine(state.network, state.training_set, state.transfer, options);
  engine.begin(state.learning);
  // The first error runs the passes ahead that each timed epoch then finds,
  // as every epoch after the first finds them in training.
  benchmark::DoNotOptimize(engine.error(true));
  for (auto _ : bench) {
    engine.run_epoch(state.learning);
    benchmark::DoNotOptimize(engine.error(true));
  }
  engine.finish();
  report(bench, c, state);
}

// One error measure, as every 20th epoch and "f" pay for it.
void error(benchmark::State& bench, const BenchCase& c) {
  SimulatorState state;
  if (!set_up(state, c, bench)) return;
  auto trainer = compile_trainer(state.network, state.training_set, state.transfer);
  if (!trainer) return;
  for (auto _ : bench) benchmark::DoNotOptimize(trainer->compute_error());
  report(bench, c, state);
}

const bool kRegistered = [] {
  for (const BenchCase& c : kCases) {
    const std::string name = c.name;
    const bool small = c.sizes[1] <= 2;
    const auto unit = small ? benchmark::kNanosecond : benchmark::kMillisecond;
    benchmark::RegisterBenchmark((name + "/records").c_str(), records, c)->Unit(unit)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/compiled_1_thread").c_str(), compiled, c, 1)->Unit(unit)->UseRealTime();
    if (!small) benchmark::RegisterBenchmark((name + "/compiled_2_threads").c_str(), compiled, c, 2)->Unit(unit)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/error_compiled").c_str(), error, c)->Unit(unit)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/records_error_every_epoch").c_str(), epoch_and_error, c, false)
        ->Unit(unit)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/compiled_error_every_epoch").c_str(), epoch_and_error, c, true)
        ->Unit(unit)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
