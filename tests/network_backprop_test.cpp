/*
 * Checks backpropagation and the adaptation of the learning rates against hand-worked numbers,
 * central differences and a plain reference implementation. Single steps are tested alone:
 * run_epoch on one edge, accumulate_epoch for the gradients, update_weights for the step with
 * momentum, and clear_accumulators_and_adapt for the eta and alpha rule. The TrainEpochs tests
 * then run train_epochs on small networks. Weights, thresholds, edge histories, eta, alpha and
 * screen text must equal those of a ReferenceNet trained the same way, bit for bit, including for
 * networks without edges or layers and for rates that overflow.
 */
#include "network/backprop.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "learning/train_epochs.h"
#include "support/network_builder.h"
#include "support/reference_training.h"

namespace {

// One edge, weight 0.5, input 1, target 1, M = 1, threshold 0, eta 0.01:
//   y = 1 / (1 + e^-0.5)          = 0.6224593
//   delta = (1 - y) y (1 - y)     = 0.08872346
//   weight = 0.5 + 0.01 delta     = 0.50088723
//   threshold = 0 + 0.01 delta    = 0.00088723
TEST(Backpropagation, OneEdgeByHand) {
  Network network;
  make_layers(network, {1, 1});
  connect_fully(network, {0.5f});
  const TrainingSet set = {{{1}, {1}}};
  LearningParameters parameters;
  float previous_dot_product = 0.0f;
  // The transfer settings give M = 1 as in the worked numbers; the set has one pair, so the epoch
  // makes one update.
  run_epoch(network, set, {1.0f, 0}, parameters, previous_dot_product);
  // node_at counts layers and nodes from 1; the output node's only incoming edge is the network's
  // one edge.
  const Edge& edge = *node_at(network, 2, 1).incoming;
  // Worked to eight places by hand; single precision and its roundings
  // along the way differ from them by a few units of 1e-8.
  EXPECT_NEAR(node_at(network, 2, 1).delta, 0.08872346, 5e-8);
  EXPECT_NEAR(edge.weight, 0.50088723, 5e-8);
  EXPECT_NEAR(node_at(network, 2, 1).threshold, 0.00088723, 5e-9);
  // The edge keeps its weight from before the step and the step itself for the next momentum term;
  // previous_change is 0 because this was the first step.
  EXPECT_EQ(edge.previous_weight, 0.5f);
  EXPECT_NEAR(edge.change, 0.00088723, 5e-9);
  EXPECT_EQ(edge.previous_change, 0.0f);
  EXPECT_EQ(edge.gradient, 0.0f);  // cleared by the adaptation
}

// The accumulated gradients are minus the derivatives of the error measure:
// compared with central differences of a plain double-precision network.
double double_error(const ReferenceNet& net, const TrainingSet& set, int l, int i, int j, double dw,
                    double dthreshold) {
  // Sums half the squared output error over all pairs with a double-precision forward pass, M / (1
  // + e^(-x / M)) at each node. Before that it adds dw to the weight from node i of layer l to
  // node j of layer l + 1 and dthreshold to that node's threshold. Indices count from 0, and i =
  // -1 varies the threshold alone because no source has that index.
  double error = 0.0;
  for (const TrainingPair& pair : set) {
    std::vector<double> a(pair.inputs.begin(), pair.inputs.end());
    for (std::size_t layer = 1; layer < net.sizes.size(); ++layer) {
      std::vector<double> next(static_cast<std::size_t>(net.sizes[layer]));
      for (std::size_t t = 0; t < next.size(); ++t) {
        // Entry 0 of sizes is the input layer, so the varied target layer is l + 1 and
        // weight[layer - 1] holds the edges into it.
        double x = net.threshold[layer][t] + (static_cast<int>(layer) == l + 1 && static_cast<int>(t) == j ? dthreshold : 0);
        for (std::size_t s = 0; s < a.size(); ++s) {
          const bool varied = static_cast<int>(layer) == l + 1 && static_cast<int>(s) == i && static_cast<int>(t) == j;
          x += (net.weight[layer - 1][s][t] + (varied ? dw : 0.0)) * a[s];
        }
        next[t] = net.amplitude / (1.0 + std::exp(-x / net.amplitude));
      }
      a = next;
    }
    for (std::size_t k = 0; k < a.size(); ++k) error += 0.5 * (pair.targets[k] - a[k]) * (pair.targets[k] - a[k]);
  }
  return error;
}

TEST(Backpropagation, GradientsAreMinusTheDerivativesOfTheError) {
  const std::vector<float> weights = {0.3f, -0.7f, 0.2f, 0.5f, 0.1f, -0.4f, 0.6f, -0.2f,
                                      0.9f, -0.3f, 0.15f, 0.45f};
  // The reference takes the same flat weight list as connect_fully, so both networks start with
  // the same weights.
  ReferenceNet net({2, 3, 2}, weights);
  net.amplitude = 2.0f;
  net.threshold[1] = {0.1f, -0.2f, 0.05f};
  net.threshold[2] = {-0.3f, 0.25f};
  const TrainingSet set = {{{1, 0}, {0.5f, 1.5f}}, {{0.25f, 0.75f}, {1.9f, 0.1f}}, {{-1, 2}, {0, 1}}};

  Network network;
  make_layers(network, {2, 3, 2});
  connect_fully(network, weights);
  for (int l = 1; l < 3; ++l) {
    for (int j = 0; j < net.sizes[static_cast<std::size_t>(l)]; ++j) {
      // Copies the thresholds across, shifting from the reference's 0-based layers, where 1 and 2
      // are the non-input layers, to node_at's 1-based layers and nodes.
      node_at(network, l + 1, j + 1).threshold = net.threshold[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)];
    }
  }
  // Accumulates gradients over one pass of the three pairs with M = 2, matching net.amplitude.
  accumulate_epoch(network, set, {2.0f, 0});

  // Central differences leave a truncation error of order h squared, about 1e-12, far under the
  // tolerance, so float rounding in the network is the main gap.
  const double h = 1e-6;
  // Float activations and sums carry about 1e-7 relative error into sums of
  // a few terms of order 0.1.
  const double tolerance = 2e-6;
  for (int l = 0; l < 2; ++l) {
    for (int j = 0; j < net.sizes[static_cast<std::size_t>(l) + 1]; ++j) {
      for (int i = 0; i < net.sizes[static_cast<std::size_t>(l)]; ++i) {
        const double derivative =
            (double_error(net, set, l, i, j, h, 0) - double_error(net, set, l, i, j, -h, 0)) / (2 * h);
        // edge_between takes 0-based layer and node indices, the same ones double_error varies.
        EXPECT_NEAR(edge_between(network, l, i, j).gradient, -derivative, tolerance) << l << i << j;
      }
      const double derivative =
          (double_error(net, set, l, -1, j, 0, h) - double_error(net, set, l, -1, j, 0, -h)) / (2 * h);
      EXPECT_NEAR(node_at(network, l + 2, j + 1).threshold_gradient, -derivative, tolerance) << l << j;
    }
  }
}

TEST(UpdateWeights, StepsByEtaTimesGradientPlusMomentumFromThePreviousWeight) {
  Network network;
  make_layers(network, {1, 1});
  connect_fully(network, {1.0f});
  Edge& edge = *node_at(network, 2, 1).incoming;
  edge.previous_weight = 0.5f;  // as after an edit: momentum takes the whole difference
  edge.change = 0.125f;
  edge.gradient = 2.0f;
  Node& node = node_at(network, 2, 1);
  node.threshold = 0.5f;
  node.threshold_gradient = 4.0f;
  // Called with eta 0.25 and alpha 0.5, as the worked step below confirms.
  update_weights(network, 0.25f, 0.5f);
  // step = 0.25 * 2 + 0.5 * (1 - 0.5) = 0.75
  EXPECT_EQ(edge.change, 0.75f);
  // The old change moves to previous_change and the old weight to previous_weight before the new
  // values are stored: 1 + 0.75 = 1.75.
  EXPECT_EQ(edge.previous_change, 0.125f);
  EXPECT_EQ(edge.weight, 1.75f);
  EXPECT_EQ(edge.previous_weight, 1.0f);
  EXPECT_EQ(node.threshold, 1.5f);  // 0.5 + 0.25 * 4, no momentum
  EXPECT_EQ(edge.gradient, 2.0f);   // left for the adaptation to clear
  EXPECT_EQ(node.threshold_gradient, 4.0f);
}

// One adaptation on a single edge: its change and previous_change make the new dot product, which
// is compared with previous_dot_product; expected_eta and expected_alpha are the rates afterwards.
struct AdaptCase {
  const char* name;
  float change, previous_change, previous_dot_product, eta;
  float expected_eta, expected_alpha;
};

// eta_bound for the cases; eta is raised only while it is below this bound less 0.005, as the last
// two cases show.
constexpr float kBound = 0.7f;
// The largest float below bound - 0.005 and the smallest above it; the
// difference itself is no float.
const float kJustBelow = std::nextafter(static_cast<float>(kBound - 0.005), 0.0f);
const float kJustAbove = std::nextafter(kJustBelow, 1.0f);
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// alpha starts at 0.5; a raise gives eta + 0.01 and alpha 0.51, a reset 0.01 and 0.
const AdaptCase kAdapts[] = {
    {"zero resets", 0.0f, 3.0f, 5.0f, 0.5f, 0.01f, 0.0f},
    {"negative resets", -1.0f, 2.0f, 5.0f, 0.5f, 0.01f, 0.0f},
    {"not a number resets", kNan, 1.0f, 5.0f, 0.5f, 0.01f, 0.0f},
    {"fell: raised", 2.0f, 2.0f, 5.0f, 0.5f, 0.51f, 0.51f},
    {"grew by less than 5 %: raised", std::nextafter(21.0f, 0.0f), 1.0f, 20.0f, 0.5f, 0.51f, 0.51f},
    {"grew by exactly 5 %: kept", 3.0f, 7.0f, 20.0f, 0.5f, 0.5f, 0.5f},
    {"grew by more: kept", 22.0f, 1.0f, 20.0f, 0.5f, 0.5f, 0.5f},
    {"previous 0: kept", 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f},
    {"previous negative: kept", 1.0f, 1.0f, -4.0f, 0.5f, 0.5f, 0.5f},
    {"eta just below the bound less 0.005: raised", 1.0f, 1.0f, 2.0f, kJustBelow, kJustBelow + 0.01f, 0.51f},
    {"eta just above it: kept", 1.0f, 1.0f, 2.0f, kJustAbove, kJustAbove, 0.5f},
};

TEST(ClearAccumulatorsAndAdapt, ComparesStrictly) {
  for (const AdaptCase& c : kAdapts) {
    SCOPED_TRACE(c.name);
    Network network;
    make_layers(network, {1, 1});
    connect_fully(network, {1.0f});
    Edge& edge = *node_at(network, 2, 1).incoming;
    edge.change = c.change;
    edge.previous_change = c.previous_change;
    // The fields are eta, alpha 0.5, the bound and an increase rate of 0.01, in that order.
    LearningParameters parameters{c.eta, 0.5f, kBound, 0.01f};
    float previous = c.previous_dot_product;
    clear_accumulators_and_adapt(network, parameters, previous);
    EXPECT_EQ(parameters.eta, static_cast<float>(double{c.expected_eta}));
    EXPECT_EQ(parameters.alpha, c.expected_alpha);
    // The new dot product becomes the next previous one whatever the outcome, bit for bit, so a
    // NaN is carried as well.
    const float dot = static_cast<float>(double{c.change} * c.previous_change);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(previous), std::bit_cast<std::uint32_t>(dot));
  }
}

TEST(ClearAccumulators, ClearsTheAccumulatorsOfTheTrainedLayersOnly) {
  LearningParameters parameters;
  float previous = 0.0f;
  // Both clearing functions must clear the same accumulators; the second also adapts, with
  // parameters and previous captured by reference.
  const std::pair<const char*, std::function<void(const Network&)>> clearings[] = {
      {"clear_accumulators", [](const Network& network) { clear_accumulators(network); }},
      {"clear_accumulators_and_adapt",
       [&](const Network& network) { clear_accumulators_and_adapt(network, parameters, previous); }},
  };
  for (const auto& [name, clear] : clearings) {
    SCOPED_TRACE(name);
    Network network;
    make_layers(network, {1, 1, 1});
    connect_fully(network, {1.0f, 1.0f});
    // Layer 1 is the input layer; its threshold gradient must survive, since only the trained
    // layers are cleared.
    for (int layer = 1; layer <= 3; ++layer) node_at(network, layer, 1).threshold_gradient = 3.0f;
    node_at(network, 2, 1).incoming->gradient = 3.0f;
    node_at(network, 3, 1).incoming->gradient = 3.0f;
    clear(network);
    EXPECT_EQ(node_at(network, 1, 1).threshold_gradient, 3.0f);
    EXPECT_EQ(node_at(network, 2, 1).threshold_gradient, 0.0f);
    EXPECT_EQ(node_at(network, 3, 1).threshold_gradient, 0.0f);
    EXPECT_EQ(node_at(network, 2, 1).incoming->gradient, 0.0f);
    EXPECT_EQ(node_at(network, 3, 1).incoming->gradient, 0.0f);
  }
}

// Weights, thresholds and the training history of every edge, bit for bit.
void expect_same_network(const Network& network, const ReferenceNet& net) {
  // Maps the reference's 0-based layers l and l + 1 to node_at's layer l + 2 and node j + 1;
  // floats are compared with ==, so any difference in rounding order fails.
  for (std::size_t l = 0; l + 1 < net.sizes.size(); ++l) {
    for (int j = 0; j < net.sizes[l + 1]; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      EXPECT_EQ(node_at(network, static_cast<int>(l) + 2, j + 1).threshold, net.threshold[l + 1][uj]);
      for (int i = 0; i < net.sizes[l]; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const Edge& edge = edge_between(network, static_cast<int>(l), i, j);
        SCOPED_TRACE(testing::Message() << "edge " << l << " " << i << " " << j);
        EXPECT_EQ(edge.weight, net.weight[l][ui][uj]);
        EXPECT_EQ(edge.previous_weight, net.previous_weight[l][ui][uj]);
        EXPECT_EQ(edge.change, net.change[l][ui][uj]);
        EXPECT_EQ(edge.previous_change, net.previous_change[l][ui][uj]);
      }
    }
  }
}

// XOR pairs and the weights of a 2-2-1 network, shared by the fixture and the references.
const TrainingSet kXor = {{{0, 0}, {0}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {0}}};
const std::vector<float> kXorWeights = {0.4f, -0.7f, 0.9f, 0.3f, -0.6f, 0.8f};

class TrainEpochs : public testing::Test {
 protected:
  TrainEpochs() {
    make_layers(state.network, {2, 2, 1});
    connect_fully(state.network, kXorWeights);
    state.training_set = kXor;
  }
  SimulatorState state;
};

TEST_F(TrainEpochs, AFreshNetworkRunsItsFirstThreeEpochsAtEta001AndAlpha0) {
  state.learning.eta = 0.5f;  // as typed with "a"
  state.learning.alpha = 0.9f;
  ReferenceNet net({2, 2, 1}, kXorWeights);
  net.eta = 0.01f;
  net.alpha = 0.0f;
  float dots[3] = {};
  for (float& dot : dots) {
    // The reference trains at the reset values without adapting, which train_epochs must match for
    // three epochs: its first adaptation finds a zero dot product and resets eta and alpha.
    net.epoch(kXor);
    dot = net.dot_product();
  }
  ScriptConsole console{""};
  EXPECT_EQ(train_epochs(state, console, 3, 0), 3);
  expect_same_network(state.network, net);
  // Only the adaptation after the third epoch can raise eta: the second
  // dot product is the first that is measured.
  EXPECT_EQ(dots[0], 0.0f);
  ASSERT_GT(dots[1], 0.0f);
  ASSERT_GT(dots[2], 0.0f);
  // A raise needs the third dot product under the second plus 5 %, compared in double; once
  // raised, eta is 0.01 + 0.01 and alpha 0 + 0.01.
  const bool raised = dots[2] < double{dots[1]} + dots[1] * 0.05;
  EXPECT_EQ(state.learning.eta, raised ? 0.02f : 0.01f);
  EXPECT_EQ(state.learning.alpha, raised ? 0.01f : 0.0f);
  EXPECT_EQ(console.output(), "");
}

TEST_F(TrainEpochs, MatchesThePlainReferenceWithAdaptationAndProgressLines) {
  state.learning.eta_increase_rate = 0.05f;
  state.learning.eta_bound = 0.9f;
  ReferenceNet net({2, 2, 1}, kXorWeights);
  net.eta_increase_rate = 0.05f;
  net.eta_bound = 0.9f;
  std::string expected_lines;
  // The reference adapts once before the first epoch with a previous dot product of 0, as
  // train_epochs does, and then after each epoch.
  float previous_dot_product = net.adapt(0.0f);
  for (int epoch = 1; epoch <= 300; ++epoch) {
    net.epoch(kXor);
    previous_dot_product = net.adapt(previous_dot_product);
    // Each twentieth epoch adds a line with the eta after that epoch's adaptation and the error of
    // the trained network.
    if (epoch % 20 == 0) expected_lines += progress_line(epoch, net.eta, net.error(kXor));
  }
  ScriptConsole console{""};
  EXPECT_EQ(train_epochs(state, console, 300, 0), 300);
  expect_same_network(state.network, net);
  EXPECT_EQ(state.learning.eta, net.eta);
  EXPECT_EQ(state.learning.alpha, net.alpha);
  EXPECT_GT(state.learning.alpha, 0.0f);  // momentum took part
  EXPECT_EQ(console.output(), expected_lines);
}

TEST_F(TrainEpochs, AHiddenLayerDeeperNetworkMatchesTheReferenceToo) {
  const std::vector<float> weights = {0.4f, -0.7f, 0.2f, 0.9f, 0.3f, -0.1f, -0.6f, 0.8f, 0.5f,
                                      -0.3f, 0.7f, -0.5f, 0.25f, -0.45f, 0.35f, -0.15f};
  // Weights for a 2-3-2-2 network: 6 + 6 + 4 = 16 edges.
  make_layers(state.network, {2, 3, 2, 2});
  connect_fully(state.network, weights);
  state.training_set = {{{0, 0}, {0, 1}}, {{0, 1}, {1, 0}}, {{1, 0}, {1, 0}}, {{1, 1}, {0, 1}}};
  state.transfer.amplitude = 1.5f;
  ReferenceNet net({2, 3, 2, 2}, weights);
  net.amplitude = 1.5f;
  float previous_dot_product = net.adapt(0.0f);
  for (int epoch = 1; epoch <= 100; ++epoch) {
    net.epoch(state.training_set);
    previous_dot_product = net.adapt(previous_dot_product);
  }
  ScriptConsole console{""};
  EXPECT_EQ(train_epochs(state, console, 100, 0), 100);
  expect_same_network(state.network, net);
  EXPECT_EQ(state.learning.eta, net.eta);
}

TEST_F(TrainEpochs, NoEpochsStillAdaptsOnce) {
  for (const std::int16_t epochs : {std::int16_t{0}, std::int16_t{-5}}) {
    state.learning.eta = 0.5f;
    state.learning.alpha = 0.9f;
    node_at(state.network, 3, 1).incoming->gradient = 1.0f;
    ScriptConsole console{""};
    // Zero and negative counts train nothing, but the single adaptation still runs: the zero dot
    // product of a fresh network resets eta and alpha, and the gradient is cleared.
    EXPECT_EQ(train_epochs(state, console, epochs, 0), 0);
    EXPECT_EQ(state.learning.eta, 0.01f);
    EXPECT_EQ(state.learning.alpha, 0.0f);
    EXPECT_EQ(node_at(state.network, 3, 1).incoming->gradient, 0.0f);
    EXPECT_EQ(edge_between(state.network, 0, 0, 0).weight, kXorWeights[0]);
  }
}

TEST_F(TrainEpochs, ContinuedTrainingKeepsEtaAndAlphaWhenTheDotProductIsPositive) {
  ScriptConsole console{""};
  train_epochs(state, console, 60, 0);
  ASSERT_GT(edge_between(state.network, 1, 0, 0).change * edge_between(state.network, 1, 0, 0).previous_change,
            0.0f);
  state.learning.eta = 0.3f;
  state.learning.alpha = 0.2f;
  // Zero epochs adapt once with a previous dot product of 0; the positive dot product of the last
  // two changes then keeps the rates set by hand.
  train_epochs(state, console, 0, 0);
  EXPECT_EQ(state.learning.eta, 0.3f);
  EXPECT_EQ(state.learning.alpha, 0.2f);
}

TEST(TrainEpochsOneLayer, ChangesNothingAndKeepsEtaAt001) {
  SimulatorState state;
  make_layers(state.network, {2});
  state.training_set = {{{1, 0.5f}, {0, 0}}};
  state.learning.eta = 0.5f;
  ScriptConsole console{""};
  // With one layer there are no edges, so every adaptation sees a dot product of 0 and resets eta
  // to 0.01 and alpha to 0.
  EXPECT_EQ(train_epochs(state, console, 40, 0), 40);
  EXPECT_EQ(state.learning.eta, 0.01f);
  EXPECT_EQ(state.learning.alpha, 0.0f);
  // The input layer's threshold is never trained.
  EXPECT_EQ(node_at(state.network, 1, 1).threshold, 0.0f);
  // Error of (0 - 1)^2 + (0 - 0.5)^2, halved, after epochs 20 and 40.
  EXPECT_EQ(console.output(), progress_line(20, 0.01f, 0.625f) + progress_line(40, 0.01f, 0.625f));
}

TEST(TrainEpochsNoLayer, ANetworkWithoutLayersOrNodesTrainsWithoutHarm) {
  // A network with no layers at all, and one whose first and last layers have no nodes, both run
  // 20 epochs and report an error of 0.
  for (const bool empty_layers : {false, true}) {
    SimulatorState state;
    if (empty_layers) make_layers(state.network, {0, 3, 0});
    state.training_set = {{{1, 2}, {3}}};
    ScriptConsole console{""};
    EXPECT_EQ(train_epochs(state, console, 20, 0), 20);
    EXPECT_EQ(console.output(), progress_line(20, 0.01f, 0.0f));
  }
}

TEST_F(TrainEpochs, OverflowEndsInInfinityOrNanWithoutCrashOrHang) {
  // A positive dot product keeps the huge eta past the first adaptation.
  for (int l = 0; l < 2; ++l) {
    for (Node* node = &node_at(state.network, l + 2, 1); node != nullptr; node = node->next) {
      for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        edge->change = edge->previous_change = 1.0f;
      }
    }
  }
  // eta, alpha and the increase rate near the float maximum, with no bound, drive the weights past
  // the float range; the run must still finish all 60 epochs.
  state.learning.eta = 1e38f;
  state.learning.alpha = 1e38f;
  state.learning.eta_bound = std::numeric_limits<float>::infinity();
  state.learning.eta_increase_rate = 1e38f;
  ScriptConsole console{""};
  EXPECT_EQ(train_epochs(state, console, 60, 0), 60);
  const std::string& output = console.output();
  EXPECT_TRUE(output.find("nan") != std::string::npos || output.find("inf") != std::string::npos) << output;
  // The bar puts such an error in the last column, and it never counts as
  // fallen.
  state.target_error = 0.0f;
  ScriptConsole bar{""};
  // 40 epochs give two checks; an infinite or NaN error is never below the target 0, so the run is
  // not stopped.
  EXPECT_EQ(train_epochs(state, bar, 40, 1), 40);
  EXPECT_EQ(bar.output(), std::string(79, ' ') + ">\n" + std::string(79, ' ') + ">\n");
}

}  // namespace
