// Random layered networks and training sets for comparing the two training
// engines, made the same way every time from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/network.h"
#include "network/training_set.h"
#include "state/state.h"

enum class ListOrder {
  built,     // as the build command joins layers
  loaded,    // as a network file gives them: every outgoing list reversed
  shuffled,  // edges made in a random order: each node's lists in an order of its own
};

struct NetworkRecipe {
  std::vector<int> sizes;
  ListOrder order = ListOrder::built;
  int missing = 0;            // edges left out (shuffled order)
  int parallel = 0;           // edges made twice (shuffled order)
  float weight_range = 1.0f;  // weights and thresholds within plus or minus this
  bool history = false;       // previous weights and changes as after earlier training
  bool skip = false;          // every layer also joined to every later one, not just the next; shuffled,
                              // each node's incoming list mixes the layers its edges come from
};

void build_network(Network& network, const NetworkRecipe& recipe, std::uint32_t seed);

// Pairs with vectors of the given lengths, values within -1 and 2.
TrainingSet random_set(int inputs, int outputs, int pairs, std::uint32_t seed);

// The first field in which the two states differ, bit for bit, as text; ""
// when none does. Compares eta, alpha, every node of every layer and every
// edge of every incoming list, the lists taken in step.
std::string first_difference(const SimulatorState& a, const SimulatorState& b);
