/*
 * Tests measure_error and find_error_command. measure_error takes half of a single-precision
 * running sum of squared target-minus-output differences, paired by position, and never averages
 * over pairs. It runs the network forward for each pair and leaves the last pair's activations in
 * place. find_error_command stores that error silently, or shows a refusal and sets the error to
 * 0.
 */
#include "engine/training_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "learning/learning_commands.h"
#include "network/transfer.h"
#include "support/network_builder.h"

namespace {

// layers gives the node count of each layer. expected is compared for exact float equality.
struct ErrorCase {
  const char* name;
  std::initializer_list<int> layers;
  TrainingSet set;
  float expected;
};

// Networks without edges: every output is transfer(0) = 0.5, and a
// one-layer network compares the targets with the inputs just placed.
const ErrorCase kErrors[] = {
    {"targets (1, 0) against outputs (0.5, 0.5)", {1, 2}, {{{0}, {1, 0}}}, 0.25f},
    {"every pair twice doubles it: no averaging", {1, 2}, {{{0}, {1, 0}}, {{0}, {1, 0}}}, 0.5f},
    {"surplus target values are ignored", {1, 2}, {{{0}, {1, 0, 7}}}, 0.25f},
    {"output nodes without a value count nothing", {1, 2}, {{{0}, {1}}}, 0.125f},
    {"pairs with no values contribute nothing", {1, 2}, {{{}, {}}, {{}, {}}}, 0.0f},
    {"one layer: targets against the inputs", {2}, {{{1, 0.5f}, {0.5f, 0.5f}}}, 0.125f},
    {"one layer: surplus inputs are ignored", {1}, {{{1, 3}, {0}}}, 0.5f},
    {"one layer: a node without an input keeps the last one", {2}, {{{1, 2}, {1, 2}}, {{0}, {0, 0}}}, 2.0f},
    // Squares of 2^24 and 1 and 1: a single-precision sum loses both ones.
    {"the running sum is single precision", {1}, {{{0}, {4096}}, {{0}, {1}}, {{0}, {1}}}, 8388608.0f},
    {"a square too large for a float is infinite", {1}, {{{0}, {3e38f}}}, std::numeric_limits<float>::infinity()},
};

// Worked example: targets (1, 0) against (0.5, 0.5) give 0.25 + 0.25 = 0.5, halved to 0.25. In the
// single-precision case, 4096² = 2^24, and 2^24 + 1 rounds back to 2^24 in a float, so the sum
// stays 2^24 and halves to 8388608.
TEST(MeasureError, HalfTheSumOfSquaresPairedByPosition) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.name);
    Network network;
    make_layers(network, c.layers);
    EXPECT_EQ(measure_error(network, c.set, {1.0f, 0}), c.expected);
  }
}

// The expected value repeats forward_pass pair by pair with amplitude 2 and the symmetric flag
// set, squaring in double and summing in float.
TEST(MeasureError, FollowsTheNetworkAndLeavesTheLastPairsActivations) {
  Network network;
  make_layers(network, {2, 1});
  connect_fully(network, {0.25f, -0.5f});
  node_at(network, 2, 1).threshold = 0.125f;
  node_at(network, 2, 1).delta = 0.75f;
  const TrainingSet set = {{{1, 3}, {1}}, {{-2, 0.5f}, {0}}};
  // Worked pair by pair with the forward pass of the network.
  float sum = 0.0f;
  for (const TrainingPair& pair : set) {
    node_at(network, 1, 1).activation = pair.inputs[0];
    node_at(network, 1, 2).activation = pair.inputs[1];
    forward_pass(network, {2.0f, 1});
    const double d = double{pair.targets[0]} - node_at(network, 2, 1).activation;
    sum = static_cast<float>(double{sum} + static_cast<float>(d * d));
  }
  const float expected = static_cast<float>(double{sum} / 2.0);
  const float output = node_at(network, 2, 1).activation;
  // Zeroing the output first shows that measure_error recomputes it and does not read a stale
  // activation.
  node_at(network, 2, 1).activation = 0.0f;
  EXPECT_EQ(measure_error(network, set, {2.0f, 1}), expected);
  EXPECT_EQ(measure_error(network, set, {2.0f, 1}), expected);  // the same again
  // Afterwards the inputs hold the last pair's values, the output holds that pair's result and
  // delta keeps 0.75.
  EXPECT_EQ(node_at(network, 1, 1).activation, -2.0f);
  EXPECT_EQ(node_at(network, 2, 1).activation, output);
  EXPECT_EQ(node_at(network, 2, 1).delta, 0.75f);  // training's fields untouched
}

TEST(MeasureError, ANetworkWithoutLayersHasNoError) {
  Network network;
  EXPECT_EQ(measure_error(network, {{{1}, {1}}}, {1.0f, 0}), 0.0f);
}

TEST(FindErrorCommand, StoresTheErrorAndPrintsNothing) {
  SimulatorState state;
  make_layers(state.network, {1, 2});
  state.training_set = {{{0}, {1, 0}}};
  ScriptConsole console{""};
  find_error_command(state, console);
  // Same network and pair as the first table case, so the stored error is 0.25.
  EXPECT_EQ(state.error, 0.25f);
  EXPECT_EQ(console.output(), "");
}

TEST(FindErrorCommand, WithoutANetworkOrASetRefusesAndSetsTheErrorTo0) {
  for (const bool has_network : {false, true}) {
    SCOPED_TRACE(has_network ? "no training set" : "no network");
    SimulatorState state;
    make_layers(state.network, {1, 2});
    state.training_set = {{{0}, {1, 0}}};
    // One of the two is missing.
    if (has_network) {
      state.training_set.clear();
    } else {
      state.network.clear();
    }
    state.error = 0.75f;
    // The refusal's Enter prompt consumes "  ignored", leaving "next", and the 0.75 error becomes
    // 0.
    ScriptConsole console{"  ignored\nnext"};
    find_error_command(state, console);
    EXPECT_EQ(console.output(), "\f\n\n\n          You need to SPECIFY A TRAINING SET to find the error.\n" +
                                    std::string(20, '\n') + "Press 'enter' to continue: ");
    EXPECT_EQ(console.pending_input(), "next");
    EXPECT_EQ(state.error, 0.0f);
  }
}

}  // namespace
