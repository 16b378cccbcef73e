// The compiled engine against the records, bit for bit, on networks, sets
// and runs made from the fuzzer's bytes: layers of 1 to 24 nodes joined layer
// to layer with edges left out, edges made twice and edges that skip layers;
// weights, thresholds, transfer settings, learning parameters and training
// values in ranges from small to overflowing; one to three runs of training
// continued on the same state, in normal or converge mode, then the error
// measure. One copy trains on the records, the other with the compiled
// engine on the kernels and threads the bytes choose. Any bit of any field
// (every weight and its history, gradient, threshold, activation and delta,
// eta and alpha), any printed line, epoch count or error that differs is a
// finding.
//
// The bytes are read in order: first the shape and the run, then the values.
// Past the end of the input the bytes come from a generator seeded with the
// input, so a short input still makes a whole case. See describe() for what
// a case holds (BPNET_FUZZ_DESCRIBE=1 in the environment prints it for every
// input); fuzz/engine_differential/ has handmade inputs.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/training_engine.h"
#include "learning/train_epochs.h"
#include "support/random_network.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Edge-pair-epochs of one training, beyond which a case gets fewer pairs and
// then fewer epochs: the records walk every edge three times per pair.
// A few milliseconds under the sanitizers.
constexpr long kMostWork = 8000;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    state_ = 0x9E3779B97F4A7C15u ^ size;
    for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001B3u;
  }

  unsigned byte() {
    if (at_ < size_) return data_[at_++];
    // splitmix64
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<unsigned>((z ^ (z >> 31)) & 0xFF);
  }
  unsigned word() { return byte() << 8 | byte(); }
  int below(int n) { return static_cast<int>(word() % static_cast<unsigned>(n)); }
  bool chance(unsigned in_256) { return byte() < in_256; }
  // Within [low, high], from 16 bits.
  float real(float low, float high) {
    return static_cast<float>(double{low} + (double{high} - low) * word() / 65535.0);
  }
  template <typename T, std::size_t N>
  T pick(const T (&table)[N]) {
    return table[byte() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::uint64_t state_;
};

// Values of the network and the set: mostly within a range, now and then
// (extremes in 256) one that sums overflow on, or inf, NaN or a denormal.
class Values {
 public:
  Values(Bytes& bytes, unsigned extremes) : bytes_(bytes), extremes_(extremes) {}

  float within(float low, float high) {
    const unsigned c = bytes_.byte();
    if (c < extremes_) return extreme();
    switch (c % 8) {
      case 0:
        return 0.0f;
      case 1:
        return bytes_.byte() % 2 ? low : high;
      default:
        return bytes_.real(low, high);
    }
  }
  float around(float range) { return within(-range, range); }

 private:
  float extreme() {
    const float sign = bytes_.byte() % 2 ? -1.0f : 1.0f;
    switch (bytes_.byte() % 8) {
      case 0:
        return sign * bytes_.real(1e30f, 3.4e38f);
      case 1:
        return sign * kInf;
      case 2:
        return sign * bytes_.real(1e-45f, 1e-38f);
      case 3:
        return sign * std::numeric_limits<float>::max();
      case 4:
        return sign * bytes_.real(1e15f, 1e20f);
      case 5:
        return sign * bytes_.real(1e-8f, 1e-6f);
      case 6:
        return kNan;
      default: {
        const float raw = std::bit_cast<float>(bytes_.word() << 16 | bytes_.word());
        return raw == raw ? raw : kNan;  // the one NaN the program stores
      }
    }
  }

  Bytes& bytes_;
  unsigned extremes_;
};

// A layer's byte: how the edges into it are made.
enum Pattern : unsigned {
  kLoaded = 1u,         // each source's targets in reverse, as a network file gives them
  kShuffled = 2u,       // every edge of the layer made in an order of its own
  kMissing = 4u,        // edges left out
  kParallel = 8u,       // edges made twice or more
  kSkips = 0x70u,       // three bits: edges from layers before the previous one,
  kSomeSkips = 0x60u,   // some of them (one layer in eight)
  kAllSkips = 0x70u,    // or from every node of every earlier layer (one in eight)
  kSkipsFirst = 0x80u,  // those edges made before the layer's own (else after)
};

struct Case {
  std::vector<int> widths;
  std::vector<unsigned> patterns;
  int edges = 0, skips = 0, parallels = 0;
  TransferSettings transfer;
  LearningParameters learning;
  float target_error = 0.0f;
  std::vector<std::int16_t> runs;
  std::int16_t converge = 0;
  EngineOptions engine;
  int pairs = 0;
  float range = 1.0f;    // weights and thresholds within plus or minus this
  bool history = false;  // changes, gradients, activations and deltas as after training
  unsigned extremes = 0;
  std::pair<float, float> set_range;
};

std::string describe(const Case& c) {
  static const char* const kKernels[] = {"automatic", "baseline", "avx2", "avx512"};
  std::string text = "widths";
  for (int w : c.widths) text += " " + std::to_string(w);
  text += "; patterns";
  for (unsigned p : c.patterns) text += " " + std::to_string(p);
  char line[512];
  std::snprintf(line, sizeof line,
                "; %d edges (%d skipping, %d made again); values within %.9g%s, %u extremes in 256\n"
                "amplitude %.9g symmetric %d; eta %.9g alpha %.9g eta bound %.9g increase %.9g; target error %.9g\n"
                "%d pairs within %.9g and %.9g; converge %d; %s kernels, %d threads%s; runs:",
                c.edges, c.skips, c.parallels, double{c.range}, c.history ? " with history" : "", c.extremes,
                double{c.transfer.amplitude}, c.transfer.symmetric,
                double{c.learning.eta}, double{c.learning.alpha}, double{c.learning.eta_bound},
                double{c.learning.eta_increase_rate}, double{c.target_error}, c.pairs,
                double{c.set_range.first}, double{c.set_range.second}, c.converge,
                kKernels[static_cast<int>(c.engine.kernel)], c.engine.threads,
                c.engine.input_room == 0.0 ? ", inputs block by block" : "");
  text += line;
  for (std::int16_t r : c.runs) text += " " + std::to_string(r);
  return text;
}

[[noreturn]] void finding(const Case& c, const std::string& what) {
  std::fprintf(stderr, "compiled engine and records differ: %s\n%s\n", what.c_str(), describe(c).c_str());
  std::abort();
}

// The shape and the run, before any value is drawn.
Case read_case(Bytes& bytes) {
  Case c;
  const int layers = 2 + static_cast<int>(bytes.byte() % 4);
  for (int l = 0; l < layers; ++l) {
    const unsigned b = bytes.byte();
    c.widths.push_back(1 + static_cast<int>(b * b * b / 706000));  // 1 to 24, mostly few
  }
  for (int l = 1; l < layers; ++l) c.patterns.push_back(bytes.byte());

  const unsigned t = bytes.byte();
  c.transfer.symmetric = static_cast<std::int16_t>(t % 8 == 7 ? 2 : t % 2);
  static const float kAmplitudes[] = {1.0f, 1.0f, 1.0f, 0.6f, 0.75f, 1.3f, 1.7f, 2.0f,
                                      0.5f, 3.0f, 10.0f, 0.01f, 100.0f, 1e-20f, 1e20f, -1.0f};
  c.transfer.amplitude = kAmplitudes[(t >> 3) % 16];
  static const float kEtas[] = {0.01f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f,
                                1.0f, 2.0f, 5.0f, 1e-3f, 0.0f, 1e10f, 1e38f, 3e37f};
  static const float kAlphas[] = {0.0f, 0.1f, 0.5f, 0.9f, 0.95f, 1.0f, 2.0f, 1e38f};
  static const float kBounds[] = {0.7f, 0.9f, 0.05f, 2.0f, kInf, 0.0f, 10.0f, 0.7f};
  static const float kRates[] = {0.01f, 0.05f, 0.001f, 0.1f, 1e37f, 0.0f, 0.01f, 0.3f};
  c.learning = {bytes.pick(kEtas), bytes.pick(kAlphas), bytes.pick(kBounds), bytes.pick(kRates)};
  static const float kTargets[] = {std::bit_cast<float>(0x3DCCCCCCu), 0.0f, 0.05f, 0.45f, 1.0f, 10.0f, 1e30f, 0.01f};
  c.target_error = bytes.pick(kTargets);

  const unsigned r = bytes.byte();
  const int runs = r % 4 == 3 ? 3 : 1 + static_cast<int>(r % 2);
  for (int k = 0; k < runs; ++k) {
    // 1 to 60 epochs; now and then none, or a negative count
    const int e = static_cast<int>(bytes.byte());
    c.runs.push_back(static_cast<std::int16_t>(e < 244 ? 1 + e % 60 : e < 250 ? 0 : 249 - e));
  }
  const unsigned m = bytes.byte();
  c.converge = static_cast<std::int16_t>(m % 2);
  static const int kThreads[] = {1, 2, 0, 1};  // 0: as many as the work calls for
  c.engine.threads = kThreads[(m >> 1) & 3];
  static const KernelChoice kChoices[] = {KernelChoice::automatic, KernelChoice::baseline, KernelChoice::avx2,
                                          KernelChoice::avx512};
  c.engine.kernel = kChoices[(m >> 3) & 3];
  if (((m >> 5) & 3) == 3) c.engine.input_room = 0.0;

  const unsigned p = bytes.byte();
  // 1 to 45, mostly few; now and then more than a block of the compiled engine
  c.pairs = p < 240 ? 1 + static_cast<int>(p * p * p / 307000) : 60 + static_cast<int>(p - 240) * 16;

  const unsigned v = bytes.byte();
  static const float kRanges[] = {1.0f, 1.0f, 0.5f, 2.0f, 4.0f, 0.1f, 10.0f, 100.0f};
  c.range = kRanges[v % 8];
  c.history = ((v >> 3) & 1) != 0;
  c.extremes = v >= 224 ? v - 223 : 0;  // 1 to 32 in 256, in one case of eight
  static const std::pair<float, float> kSetRanges[] = {{-1.0f, 2.0f},   {0.0f, 1.0f},        {-1.0f, 1.0f},
                                                       {0.0f, 1.0f},    {-10.0f, 10.0f},     {-1000.0f, 1000.0f},
                                                       {-1e20f, 1e20f}, {-3e38f, 3e38f}};
  c.set_range = bytes.pick(kSetRanges);
  return c;
}

std::vector<std::vector<Node*>> make_layers(Network& network, const std::vector<int>& widths) {
  create_layers(network, static_cast<int>(widths.size()));
  std::vector<std::vector<Node*>> nodes;
  Layer* layer = network.first_layer;
  for (int width : widths) {
    append_nodes(network, layer, width, 0.0f, 0.0f);
    auto& row = nodes.emplace_back();
    for (Node* node = layer->first_node; node != nullptr; node = node->next) row.push_back(node);
    layer = layer->next;
  }
  return nodes;
}

// The ends of every edge in the order they are made.
std::vector<std::pair<Node*, Node*>> edge_order(Case& c, Bytes& bytes, const std::vector<std::vector<Node*>>& nodes) {
  std::vector<std::pair<Node*, Node*>> ends;
  for (std::size_t l = 1; l < nodes.size(); ++l) {
    const unsigned pattern = c.patterns[l - 1];
    std::vector<std::pair<Node*, Node*>> own, skipping;
    const auto join = [](const std::vector<Node*>& from, const std::vector<Node*>& to, bool reversed,
                         std::vector<std::pair<Node*, Node*>>& out) {
      for (Node* source : from) {
        if (reversed) {
          for (auto target = to.rbegin(); target != to.rend(); ++target) out.emplace_back(source, *target);
        } else {
          for (Node* target : to) out.emplace_back(source, target);
        }
      }
    };
    join(nodes[l - 1], nodes[l], (pattern & kLoaded) != 0, own);
    if ((pattern & kSkips) >= kSomeSkips) {
      const unsigned keep = (pattern & kSkips) == kAllSkips ? 256 : bytes.byte();
      for (std::size_t s = 0; s + 1 < l; ++s) {
        std::vector<std::pair<Node*, Node*>> all;
        join(nodes[s], nodes[l], (pattern & kLoaded) != 0, all);
        for (const auto& end : all) {
          if (keep == 256 || bytes.chance(keep)) skipping.push_back(end);
        }
      }
    }
    c.skips += static_cast<int>(skipping.size());
    std::vector<std::pair<Node*, Node*>> layer_ends;
    if ((pattern & kSkipsFirst) != 0) std::swap(own, skipping);
    layer_ends.insert(layer_ends.end(), own.begin(), own.end());
    layer_ends.insert(layer_ends.end(), skipping.begin(), skipping.end());
    if ((pattern & kMissing) != 0) {
      const unsigned drop = bytes.byte();
      std::erase_if(layer_ends, [&](const auto&) { return bytes.chance(drop); });
    }
    if ((pattern & kParallel) != 0 && !layer_ends.empty()) {
      const int again = 1 + static_cast<int>(bytes.byte() % 8);
      for (int k = 0; k < again; ++k) {
        const auto end = layer_ends[static_cast<std::size_t>(bytes.below(static_cast<int>(layer_ends.size())))];
        layer_ends.insert(layer_ends.begin() + bytes.below(static_cast<int>(layer_ends.size()) + 1), end);
      }
      c.parallels += again;
    }
    if ((pattern & kShuffled) != 0) {
      for (std::size_t i = layer_ends.size(); i > 1; --i) {
        std::swap(layer_ends[i - 1], layer_ends[static_cast<std::size_t>(bytes.below(static_cast<int>(i)))]);
      }
    }
    ends.insert(ends.end(), layer_ends.begin(), layer_ends.end());
  }
  c.edges = static_cast<int>(ends.size());
  return ends;
}

// Both states made alike from the rest of the bytes.
void build(Case& c, Bytes& bytes, SimulatorState& records, SimulatorState& compiled) {
  const auto nodes = make_layers(records.network, c.widths);
  const auto twin = make_layers(compiled.network, c.widths);
  const auto ends = edge_order(c, bytes, nodes);

  // Fewer pairs, then fewer epochs, for a case too long to run often.
  long epochs = 0;
  for (std::int16_t r : c.runs) epochs += std::max<std::int16_t>(r, 0);
  const long per_pair = std::max(1L, static_cast<long>(c.edges) * std::max(1L, epochs));
  c.pairs = static_cast<int>(std::clamp(kMostWork / per_pair, 1L, static_cast<long>(c.pairs)));
  if (per_pair > kMostWork) {
    for (std::int16_t& r : c.runs) {
      if (r > 1) r = static_cast<std::int16_t>(std::max(1L, r * kMostWork / per_pair));
    }
  }

  Values values(bytes, c.extremes);
  const float range = c.range;
  const bool history = c.history;

  // Edges between the same two nodes in both networks, made in the same order.
  const auto twin_of = [&twin](const Node* node) {
    return twin[static_cast<std::size_t>(node->layer_number - 1)][static_cast<std::size_t>(node->number - 1)];
  };
  for (const auto& [source, target] : ends) {
    Edge* a = create_edge(records.network, source, target);
    Edge* b = create_edge(compiled.network, twin_of(source), twin_of(target));
    a->weight = values.around(range);
    a->previous_weight = a->weight;
    if (history) {
      a->previous_weight = values.around(range);
      a->change = values.around(0.1f);
      a->previous_change = values.around(0.1f);
      a->gradient = values.around(1.0f);
    }
    *b = Edge{a->weight, a->previous_weight, a->change, a->previous_change, a->gradient, b->source, b->target,
              b->next_outgoing, b->next_incoming};
  }
  for (std::size_t l = 0; l < nodes.size(); ++l) {
    for (std::size_t j = 0; j < nodes[l].size(); ++j) {
      Node* a = nodes[l][j];
      Node* b = twin[l][j];
      a->threshold = values.around(range);
      if (history) {
        a->activation = values.within(0.0f, 1.0f);
        a->delta = values.around(1.0f);
        a->threshold_gradient = values.around(1.0f);
      }
      b->threshold = a->threshold;
      b->activation = a->activation;
      b->delta = a->delta;
      b->threshold_gradient = a->threshold_gradient;
    }
  }

  const auto [low, high] = c.set_range;
  TrainingSet set(static_cast<std::size_t>(c.pairs));
  for (TrainingPair& pair : set) {
    for (int i = 0; i < c.widths.front(); ++i) pair.inputs.push_back(values.within(low, high));
    for (int k = 0; k < c.widths.back(); ++k) pair.targets.push_back(values.within(low, high));
  }
  for (SimulatorState* state : {&records, &compiled}) {
    state->training_set = set;
    state->transfer = c.transfer;
    state->learning = c.learning;
    state->target_error = c.target_error;
    state->layer_count = static_cast<std::int16_t>(c.widths.size());
  }
}

void check(const Case& c, const SimulatorState& records, const SimulatorState& compiled, const std::string& when) {
  const std::string difference = first_difference(records, compiled);
  if (!difference.empty()) finding(c, when + ": " + difference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  Case c = read_case(bytes);
  SimulatorState records, compiled;
  build(c, bytes, records, compiled);
  check(c, records, compiled, "as built");

  const EngineOptions on_records{.compiled = false};
  for (std::size_t r = 0; r < c.runs.size(); ++r) {
    ScriptConsole records_console{""}, compiled_console{""};
    const std::int16_t expected = train_epochs(records, records_console, c.runs[r], c.converge, on_records);
    const std::int16_t done = train_epochs(compiled, compiled_console, c.runs[r], c.converge, c.engine);
    const std::string when = "after run " + std::to_string(r + 1);
    if (expected != done) {
      finding(c, when + ": " + std::to_string(expected) + " epochs run against " + std::to_string(done));
    }
    if (records_console.output() != compiled_console.output()) {
      finding(c, when + ": printed\n" + records_console.output() + "against\n" + compiled_console.output());
    }
    check(c, records, compiled, when);
  }
  const float expected = measure_error(records.network, records.training_set, records.transfer, on_records);
  const float error = measure_error(compiled.network, compiled.training_set, compiled.transfer, c.engine);
  if (std::bit_cast<std::uint32_t>(expected) != std::bit_cast<std::uint32_t>(error)) {
    char line[128];
    std::snprintf(line, sizeof line, "error %.9g (0x%08x) against %.9g (0x%08x)", double{expected},
                  std::bit_cast<std::uint32_t>(expected), double{error}, std::bit_cast<std::uint32_t>(error));
    finding(c, line);
  }
  check(c, records, compiled, "after the error measure");
  static const bool describing = std::getenv("BPNET_FUZZ_DESCRIBE") != nullptr;
  if (describing) std::fprintf(stderr, "%s\n", describe(c).c_str());
  return 0;
}
