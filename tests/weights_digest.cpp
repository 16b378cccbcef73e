// One number for the arithmetic of a build: three random networks trained
// on the records and on the compiled engine with every kernel set present,
// then every float of every node and edge, eta, alpha and the error, hashed
// (64-bit FNV-1a over the bits, layer by layer, node by node, each node's
// incoming edges in list order). Every build on every processor must print
// the same digest, and every engine of a build must reach it.
//
//   weights_digest [EXPECTED]   status 1 when the engines differ or the
//                               digest is not EXPECTED (hexadecimal)
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/kernels.h"
#include "engine/training_engine.h"
#include "learning/train_epochs.h"
#include "support/random_network.h"

namespace {

class Digest {
 public:
  void add(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i, bits >>= 8) {
      hash_ = (hash_ ^ (bits & 0xFFu)) * 0x100000001B3u;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

struct Run {
  NetworkRecipe recipe;
  int pairs;
  std::int16_t epochs;
  float amplitude;
  std::int16_t symmetric;
};

// Shapes beside and beyond a vector's width. The edges in the orders every
// library makes alike: the shuffled order depends on std::shuffle's.
std::vector<Run> runs() {
  std::vector<Run> list(3);
  list[0].recipe.sizes = {2, 5, 1};
  list[0].pairs = 4;
  list[0].epochs = 200;
  list[0].amplitude = 1.0f;
  list[0].symmetric = 0;
  list[1].recipe.sizes = {9, 17, 4};
  list[1].recipe.order = ListOrder::loaded;
  list[1].recipe.history = true;
  list[1].pairs = 23;
  list[1].epochs = 60;
  list[1].amplitude = 1.7f;
  list[1].symmetric = 1;
  list[2].recipe.sizes = {8, 33, 9, 3};
  list[2].recipe.weight_range = 0.5f;
  list[2].pairs = 37;
  list[2].epochs = 40;
  list[2].amplitude = 0.6f;
  list[2].symmetric = 0;
  return list;
}

std::uint64_t digest_of(const EngineOptions& engine, bool report = false) {
  Digest digest;
  std::uint32_t seed = 16;
  for (const Run& run : runs()) {
    SimulatorState state;
    build_network(state.network, run.recipe, seed);
    state.training_set = random_set(run.recipe.sizes.front(), run.recipe.sizes.back(), run.pairs, seed + 1);
    state.transfer = {run.amplitude, run.symmetric};
    state.learning.eta = 0.25f;
    state.learning.alpha = 0.5f;
    state.target_error = 0.0f;
    ScriptConsole console{""};
    train_epochs(state, console, run.epochs, 0, engine);
    digest.add(state.learning.eta);
    digest.add(state.learning.alpha);
    const float error = measure_error(state.network, state.training_set, state.transfer, engine);
    if (report) std::printf("network %d: error %.9g after %d epochs\n", seed / 2 - 7, double{error}, run.epochs);
    digest.add(error);
    for (const Layer* layer = state.network.first_layer; layer != nullptr; layer = layer->next) {
      for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
        for (float value : {node->threshold, node->activation, node->delta, node->threshold_gradient}) {
          digest.add(value);
        }
        for (const Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
          for (float value : {edge->weight, edge->previous_weight, edge->change, edge->previous_change,
                              edge->gradient}) {
            digest.add(value);
          }
        }
      }
    }
    seed += 2;
  }
  return digest.value();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t records = digest_of({.compiled = false}, true);
  std::printf("records: %016" PRIx64 "\n", records);
  bool same = true;
  std::vector<std::string> seen;
  for (KernelChoice kernel : {KernelChoice::baseline, KernelChoice::avx2, KernelChoice::avx512, KernelChoice::neon}) {
    const std::string name = select_kernels(kernel).name;
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // not present: a narrower one
    seen.push_back(name);
    for (int threads : {1, 2}) {
      const std::uint64_t compiled = digest_of({.compiled = true, .threads = threads, .kernel = kernel});
      std::printf("compiled, %s, %d threads: %016" PRIx64 "%s\n", name.c_str(), threads, compiled,
                  compiled == records ? "" : "  DIFFERS");
      same = same && compiled == records;
    }
  }
  if (!same) return 1;
  if (argc > 1 && std::strtoull(argv[1], nullptr, 16) != records) {
    std::printf("expected %s\n", argv[1]);
    return 1;
  }
  return 0;
}
