/*
 * Checks the exact screen text of the three view screens, each written to a ScriptConsole fed a
 * script of Enter presses. Networks are built with the network_builder helpers and sometimes
 * edited by hand through node_at and the node fields. Each test compares the whole output string,
 * and most also check pending_input(): the Enter presses left unread show how many pauses and
 * closing prompts the view waited on.
 */
#include "edit/views.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/network_builder.h"
#include "support/screen_texts.h"

namespace {

std::string newlines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// A cleared screen and the given number of empty lines.
std::string cleared_then(int count) {
  std::string text = "\f";
  text.append(static_cast<std::size_t>(count), '\n');
  return text;
}

const std::string kHeader = "       Layer   Node        Weight      Node   Layer\n";
// Pages after the first open with a form feed, a header spaced differently from kHeader, and an
// empty line.
const std::string kLaterHeader = "\f       Layers   Node     Weight     Node   Layer\n\n";
// Every view ends with two newlines and the shared press-Enter prompt, which takes one Enter from
// the script.
const std::string kEnd = "\n\n" + kPressEnter;

// connect_fully gives its weights in the order (1,1)->(2,1), (1,1)->(2,2), (1,2)->(2,1),
// (1,2)->(2,2), then (2,1)->(3,1), (2,2)->(3,1). The expected rows show that within each source
// node the newest edge is listed first, and that rows are grouped by source layer behind an empty
// line.
TEST(ViewWeights, ListsEachLayerBlockNewestEdgeFirst) {
  SimulatorState state;
  make_layers(state.network, {2, 2, 1});
  connect_fully(state.network, {0.25f, -0.5f, 1.5f, -10.125f, 0.0625f, 123.456789f});
  // Same-layer and last-layer edges: the first is listed, the second is not.
  create_edge(state.network, &node_at(state.network, 2, 2), &node_at(state.network, 2, 1))->weight = -0.5f;
  create_edge(state.network, &node_at(state.network, 3, 1), &node_at(state.network, 1, 1))->weight = 7.0f;
  ScriptConsole console{"\n"};
  view_weights(state, console);
  // The weight 123.456789f is printed with five decimals as 123.45679. The extra (2,2)->(2,1) edge
  // is listed in layer 2's block, beneath node 2.
  EXPECT_EQ(console.output(), kHeader +
                                  "\n"
                                  "         1       1       -0.50000        2      2\n"
                                  "         1       1        0.25000        1      2\n"
                                  "         1       2      -10.12500        2      2\n"
                                  "         1       2        1.50000        1      2\n"
                                  "\n"
                                  "         2       1        0.06250        1      3\n"
                                  "         2       2       -0.50000        1      2\n"
                                  "         2       2      123.45679        1      3\n" +
                                  kEnd);
  EXPECT_EQ(console.pending_input(), "");
}

// Each layer except the last opens its block with an empty line even when it has no rows. Three
// layers give two, and a single layer gives none.
TEST(ViewWeights, NetworksWithoutRowsShowOnlyTheBlockOpenings) {
  SimulatorState state;
  make_layers(state.network, {2, 1, 1});
  ScriptConsole console{"\n"};
  view_weights(state, console);
  EXPECT_EQ(console.output(), kHeader + "\n\n" + kEnd);

  make_layers(state.network, {3});
  ScriptConsole single{"\n"};
  view_weights(state, single);
  EXPECT_EQ(single.output(), kHeader + kEnd);
}

// A row of a network whose weights are all 0.
std::string zero_row(int layer, int node, int target, int target_layer) {
  auto right = [](int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width - digits.size(), ' ') + digits;
  };
  // A zero weight prints as 0.00000. The source layer, source node, target node and target layer
  // are right-aligned in widths of 6, 8, 9 and 7, after four spaces.
  return "    " + right(layer, 6) + right(node, 8) + "        0.00000" + right(target, 9) +
         right(target_layer, 7) + "\n";
}

TEST(ViewWeights, PagesEveryTwentyRowsCountingTheEmptyLineOfEachBlock) {
  // 19 edges in the first block: the empty line of the second block makes
  // the twentieth row, so the pause follows the second block's first row;
  // the next page holds twenty rows again.
  {
    SimulatorState state;
    make_layers(state.network, {19, 1, 25});
    connect_fully(state.network, std::vector<float>(19 + 25, 0.0f));
    ScriptConsole console{"\n\n\n\n"};
    view_weights(state, console);
    std::string expected = kHeader + "\n";
    for (int node = 1; node <= 19; ++node) expected += zero_row(1, node, 1, 2);
    expected += "\n";
    // After the second block's first row (target 25) the page is full, and after 20 more rows
    // (targets 24 to 5) it is full again.
    for (int target = 25; target >= 1; --target) {  // newest edge first
      expected += zero_row(2, 1, target, 3);
      if (target == 25 || target == 5) expected += kMoreWeights + kLaterHeader;
    }
    expected += kEnd;
    EXPECT_EQ(console.output(), expected);
    // Four Enters were given: two pauses and the final prompt take three, so one is left.
    EXPECT_EQ(console.pending_input(), "\n");
  }
  // 20 edges in the first block: the break falls on its last row, and the
  // next page shows its header, its empty line and then the block opening.
  {
    SimulatorState state;
    make_layers(state.network, {20, 1, 1});
    connect_fully(state.network, std::vector<float>(20 + 1, 0.0f));
    ScriptConsole console{"\n\n"};
    view_weights(state, console);
    std::string expected = kHeader + "\n";
    for (int node = 1; node <= 20; ++node) expected += zero_row(1, node, 1, 2);
    // The break here comes between blocks, so the next page shows its header's empty line followed
    // by the second block's own empty line.
    expected += kMoreWeights + kLaterHeader + "\n" + zero_row(2, 1, 1, 3) + kEnd;
    EXPECT_EQ(console.output(), expected);
    // One pause and the final prompt use both Enters.
    EXPECT_EQ(console.pending_input(), "");
  }
}

// Activity and threshold are printed with six decimals. -0.0000004 rounds to -0.000000 and keeps
// its sign, and a threshold left unset prints 0.000000. Every layer is followed by an empty line.
TEST(ViewActivations, ListsEveryNodeOfEveryLayer) {
  SimulatorState state;
  make_layers(state.network, {2, 1});
  node_at(state.network, 1, 1).activation = 1.0f;
  node_at(state.network, 1, 2).activation = -0.0000004f;
  node_at(state.network, 1, 2).threshold = 1234.5f;
  node_at(state.network, 2, 1).activation = 0.75f;
  node_at(state.network, 2, 1).threshold = -1.25f;
  ScriptConsole console{"\n"};
  view_activations(state, console);
  EXPECT_EQ(console.output(),
            "\f  Layer     Node        Activity      Threshold\n\n"
            "    1        1  --->    1.000000      0.000000\n"
            "    1        2  --->   -0.000000    1234.500000\n"
            "\n"
            "    2        1  --->    0.750000     -1.250000\n"
            "\n" +
                kPressEnter);
  EXPECT_EQ(console.pending_input(), "");
}

TEST(ViewActivations, LayerEmptiedByRemovalKeepsItsEmptyLine) {
  SimulatorState state;
  make_layers(state.network, {1, 1});
  // Unlinking layer 1's node list leaves that layer with no rows, yet it still prints its trailing
  // empty line.
  state.network.first_layer->first_node = nullptr;
  ScriptConsole console{"\n"};
  view_activations(state, console);
  EXPECT_EQ(console.output(),
            "\f  Layer     Node        Activity      Threshold\n\n"
            "\n"
            "    2        1  --->    0.000000      0.000000\n"
            "\n" +
                kPressEnter);
}

// A default SimulatorState has no training set. The refusal is placed on a cleared screen 7 lines
// down and padded with 13 more before the prompt.
TEST(ViewTrainingSet, RefusesWithoutATrainingSet) {
  SimulatorState state;
  ScriptConsole console{"\n"};
  view_training_set(state, console);
  EXPECT_EQ(console.output(), cleared_then(7) +
                                  "          A TRAINING SET has to be SPECIFIED to view it.\n"
                                  "          Choose 't' in the main menu." +
                                  newlines(13) + kEnd);
  EXPECT_EQ(console.pending_input(), "");
}

// Ends with a form feed, so each following page begins on a cleared screen.
const std::string kPairPause = "\nMore training pairs coming, press 'enter':  \f";

// Values are printed with three decimals, so 12.3456 becomes 12.346. Eight fit on a line, and the
// ninth goes on a line indented 16 spaces. An empty output vector prints its label alone.
TEST(ViewTrainingSet, NinthValueGoesOnAContinuationLine) {
  SimulatorState state;
  state.training_set = {{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, -0.9f}, {1.0f}},
                        {{12.3456f}, {}}};
  ScriptConsole console{"\n"};
  view_training_set(state, console);
  EXPECT_EQ(console.output(),
            "\f"
            "Input vector:   0.100  0.200  0.300  0.400  0.500  0.600  0.700  0.800\n"
            "                -0.900\n"
            "Output vector:  1.000\n\n"
            "Input vector:   12.346\n"
            "Output vector:\n\n" +
                kEnd);
  EXPECT_EQ(console.pending_input(), "");
}

TEST(ViewTrainingSet, PausesAfterAScreenfulOfPairsButNotAfterTheLast) {
  const TrainingPair short_pair{{0.0f, 1.0f}, {1.0f}};
  const std::string short_text = "Input vector:   0.000  1.000\nOutput vector:  1.000\n\n";
  // Continuation lines count: nine values on each side make a pair of six
  // lines, and the pause comes after the third pair. Pairs of five, six and
  // five lines bring the count to exactly 18, which is not yet a screenful.
  const std::vector<float> nine(9, 0.5f);
  // The leading two spaces follow each label directly, which lines up the continuation line under
  // the first value.
  const std::string nine_text =
      "  0.500  0.500  0.500  0.500  0.500  0.500  0.500  0.500\n"
      "                0.500";
  const TrainingPair both_long{nine, nine};
  const std::string both_long_text =
      "Input vector: " + nine_text + "\nOutput vector:" + nine_text + "\n\n";
  const TrainingPair input_long{nine, {0.5f}};
  const std::string input_long_text = "Input vector: " + nine_text + "\nOutput vector:  0.500\n\n";

  // Built by appending: GCC 12 warns wrongly on a literal added in front of
  // a temporary string.
  auto page = [](std::initializer_list<std::string> parts) {
    std::string all = "\f";
    for (const std::string& part : parts) all += part;
    return all;
  };
  auto repeat = [](const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  };
  struct Case {
    const char* name;
    TrainingSet set;
    std::string expected;
  };
  // In every case the last pair is followed by the closing text, never by a pause. Nine short
  // pairs pause after the fourth and the eighth, and the ninth ends the view.
  const Case cases[] = {
      {"four short pairs", TrainingSet(4, short_pair), page({repeat(short_text, 4), kEnd})},
      {"five short pairs", TrainingSet(5, short_pair),
       page({repeat(short_text, 4), kPairPause, short_text, kEnd})},
      {"nine short pairs", TrainingSet(9, short_pair),
       page({repeat(short_text, 4), kPairPause, repeat(short_text, 4), kPairPause, short_text, kEnd})},
      {"four long pairs", TrainingSet(4, both_long),
       page({repeat(both_long_text, 3), kPairPause, both_long_text, kEnd})},
      {"a count of exactly 18", TrainingSet{input_long, both_long, input_long, input_long, short_pair},
       page({input_long_text, both_long_text, input_long_text, input_long_text, kPairPause, short_text,
             kEnd})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorState state;
    state.training_set = c.set;
    // Three Enters are enough for the two pauses and the final prompt of the longest case.
    ScriptConsole console{"\n\n\n"};
    view_training_set(state, console);
    EXPECT_EQ(console.output(), c.expected);
  }
}

}  // namespace
