/*
 * Tests the three edge commands (add_edge, delete_edge and change_edge_weight) on a 2-2-1 network
 * built by make_base with a fixed random seed. Each test scripts the dialogue through a
 * ScriptConsole and compares the exact screen text and the input left over. Failure cases also
 * compare describe_network before and after, to show the lists are unchanged. One test adds edges
 * under with_memory_room until one is refused, then counts the parallel edges in both lists.
 */
#include "edit/edge_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "support/network_builder.h"
#include "support/network_description.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"

namespace {

// Builds a run of count newline characters for the expected screen texts.
std::string newlines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// A 2-2-1 network joined fully with the weights 1 to 6.
void make_base(SimulatorState& state) {
  // Edges come from connect_fully in the order of the weight list: 1.1→2.1 gets 1, 1.1→2.2 gets 2,
  // 1.2→2.1 gets 3, 1.2→2.2 gets 4, 2.1→3.1 gets 5, 2.2→3.1 gets 6.
  make_layers(state.network, {2, 2, 1});
  connect_fully(state.network, {1, 2, 3, 4, 5, 6});
  // A fixed seed makes the random weight drawn by add_edge the same on every run.
  state.random_seed = 2147483648.0f;
}

// All four unit numbers are asked before any lookup, so even a missing source layer shows every
// prompt.
const std::string kAddEdgePrompts =
    "\fEnter the units that the edge will connect.\n\n"
    "Layer number of source unit:   Number of source unit:         \n"
    "Layer number of target unit:   Number of target unit:         ";

TEST(AddEdge, RandomWeightIsShownAndOnlyTheWeightIsSet) {
  SimulatorState state;
  make_base(state);
  // Connects 1.2 to 2.1 and asks for a random weight while keeping the range. The final empty line
  // answers the press-Enter pause.
  ScriptConsole console{"1\n2\n2\n1\ny\nn\n\n"};
  add_edge(state, console);
  EXPECT_EQ(console.output(), kAddEdgePrompts +
                                  "\nDo you want a random weight? (y/n): "
                                  "Change random weight range?  (y/n): "
                                  "\n\nThe given weight was: -0.99998\n\n" +
                                  kPressEnter);
  EXPECT_EQ(console.pending_input(), "");
  // The new edge is at the head of the source's outgoing list and of the target's incoming list.
  const Edge& edge = *node_at(state.network, 1, 2).outgoing;
  EXPECT_EQ(edge.target, &node_at(state.network, 2, 1));
  EXPECT_EQ(node_at(state.network, 2, 1).incoming, &edge);
  // Only the weight is set. The previous weight, change, previous change and gradient all start at
  // 0.
  EXPECT_EQ(edge.weight, -0.99998432f);
  EXPECT_EQ(edge.previous_weight, 0.0f);
  EXPECT_EQ(edge.change, 0.0f);
  EXPECT_EQ(edge.previous_change, 0.0f);
  EXPECT_EQ(edge.gradient, 0.0f);
}

TEST(AddEdge, NewRangeAppliesToTheDraw) {
  SimulatorState state;
  make_base(state);
  // The pending end of the limits' line answers the closing pause at once.
  ScriptConsole console{"1 1 2 1\ny\ny\n0.25 0.25\n"};
  add_edge(state, console);
  EXPECT_EQ(console.output(), kAddEdgePrompts +
                                  "\nDo you want a random weight? (y/n): "
                                  "Change random weight range?  (y/n): "
                                  "\nGive lower limit of random interval: "
                                  "Give upper limit of random interval: \n"
                                  "\n\nThe given weight was:  0.25000\n\n" +
                                  kPressEnter);
  EXPECT_EQ(node_at(state.network, 1, 1).outgoing->weight, 0.25f);
  EXPECT_EQ(console.pending_input(), "");
}

// The text typed after the weight prompt, and the weight the edge must end up with.
struct TypedWeightCase {
  const char* typed;
  float weight;
};

// A weight that is not a number leaves the edge at 0. In every case the rest of the typed line is
// discarded.
const TypedWeightCase kTypedWeights[] = {
    {"0.5 and the rest\n", 0.5f},
    {"-2e-1\n", -0.2f},
    {"heavy\n", 0.0f},  // not a number: the edge keeps weight 0
};

TEST(AddEdge, TypedWeightIsReadAndTheRestOfItsLineDiscarded) {
  for (const TypedWeightCase& c : kTypedWeights) {
    SCOPED_TRACE(c.typed);
    SimulatorState state;
    make_base(state);
    // The trailing "\n" answers the closing pause.
    ScriptConsole console{std::string{"1\n1\n2\n2\nn\n"} + c.typed + "\n"};
    add_edge(state, console);
    EXPECT_EQ(console.output(), kAddEdgePrompts +
                                    "\nDo you want a random weight? (y/n): "
                                    "\n\nEnter edge's weight:  \n\n" +
                                    kPressEnter);
    EXPECT_EQ(console.pending_input(), "");
    EXPECT_EQ(node_at(state.network, 1, 1).outgoing->weight, c.weight);
    // A typed weight draws nothing, so the seed is unchanged.
    EXPECT_EQ(state.random_seed, 2147483648.0f);
  }
}

// Answers that name no node: a missing layer or node on either side, numbers
// beyond the 16-bit range (which must not wrap onto node 1), and text, after
// which no further question is asked.
struct MissingUnitCase {
  const char* script;
  // When false, only the source prompts appear, because the text stops the questions.
  bool all_prompts;  // false: the questions stopped after the text
};

// 65537 is 65536 + 1 and 4294967297 is 2^32 + 1, so a 16-bit or 32-bit wrap would wrongly select
// node 1. Layers 9 and 0 and node 3 of layer 1 do not exist. In "1 1 2 first" every prompt is
// shown before the text fails.
const MissingUnitCase kMissingUnits[] = {
    // clang-format off
    {"1\n1\n9\n1\n\n", true},     {"1\n3\n2\n1\n\n", true},      {"0\n1\n2\n1\n\n", true},
    {"1\n1\n2\n4294967297\n\n", true}, {"1\n65537\n2\n1\n\n", true}, {"1\nx 2 1\n\n", false},
    // clang-format on
    {"1 1 2 first\n\n", true},
};

TEST(AddEdge, UnitNotFoundMakesNoEdge) {
  // The last "\n\n" comes before the pause, whose Enter is the script's final empty line.
  const std::string failure = newlines(6) +
                              "One of the specified units could not be found.\n"
                              "Check the network using the 'view menu.'" +
                              newlines(7) + "\n\n" + kPressEnter;
  for (const MissingUnitCase& c : kMissingUnits) {
    SCOPED_TRACE(c.script);
    SimulatorState state;
    make_base(state);
    const std::string before = describe_network(state.network);
    ScriptConsole console{c.script};
    add_edge(state, console);
    const std::string prompts =
        c.all_prompts
            ? kAddEdgePrompts
            : "\fEnter the units that the edge will connect.\n\n"
              "Layer number of source unit:   Number of source unit:         ";
    EXPECT_EQ(console.output(), prompts + failure);
    EXPECT_EQ(console.pending_input(), "");
    EXPECT_EQ(describe_network(state.network), before);
  }
}

// Counts edges from source to target in the source's outgoing list and in the target's incoming
// list. It returns -1 when the two counts differ, so an edge linked on one side only shows up.
int edges_between(const Node& source, const Node& target) {
  int outgoing = 0, incoming = 0;
  for (const Edge* e = source.outgoing; e != nullptr; e = e->next_outgoing) outgoing += e->target == &target;
  for (const Edge* e = target.incoming; e != nullptr; e = e->next_incoming) incoming += e->source == &source;
  // With parallel edges, two 1.1→2.1 edges give 2 on both sides.
  return outgoing == incoming ? outgoing : -1;
}

// Edges are added until memory runs out: the one that does not fit is
// refused, and the network keeps every edge made before it, linked both ways.
TEST(AddEdge, AnEdgeThatDoesNotFitInMemoryIsRefused) {
  // Skips when memory room cannot be limited on this platform, with the reason given.
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  SimulatorState state;
  make_base(state);
  const std::string refusal = kAddEdgePrompts + newlines(6) +
                              "Not enough memory for the new edge; nothing has changed." + newlines(8) +
                              "\n\n" + kPressEnter;
  // The loop runs inside with_memory_room with 1 << 20 bytes as its argument. The lambda reports a
  // string, so the outcome is checked after the room is given back.
  const std::string outcome = with_memory_room(std::size_t{1} << 20, [&state, &refusal] {
    const Node& source = node_at(state.network, 1, 1);
    const Node& target = node_at(state.network, 2, 1);
    int made = 0;
    for (int tries = 0; tries < 1000000; ++tries) {
      // Each try adds another parallel edge 1.1→2.1 with the typed weight 0.5. The final empty
      // line answers the pause.
      ScriptConsole console{"1\n1\n2\n1\nn\n0.5\n\n"};
      add_edge(state, console);
      if (console.output() == refusal) {
        // made + 1 counts the base network's own 1.1→2.1 edge as well as every edge added before
        // the refusal.
        const bool kept = made > 0 && edges_between(source, target) == made + 1;
        return std::string{"refused, "} + (kept ? "every edge made before kept" : "edges lost");
      }
      ++made;
    }
    return std::string{"never refused"};
  });
  EXPECT_EQ(outcome, "refused, every edge made before kept");
}

// delete_edge uses its own wording and spacing, and prints nothing further on success.
const std::string kDeletePrompts =
    "\fEnter the description of the units to be disconnected.\n\n"
    "Enter layer number of source unit:  Enter number of source unit:        \n"
    "Enter layer number of target unit:  Enter number of target unit:        ";

TEST(DeleteEdge, SilentWhetherOrNotAnEdgeWasThere) {
  // The first script deletes 1.2→2.1, which exists. The second names 2.1→1.2, which does not. Both
  // print only the prompts.
  for (const char* script : {"1 2\n2 1\n", "2 1\n1 2\n"}) {
    SCOPED_TRACE(script);
    SimulatorState state;
    make_base(state);
    ScriptConsole console{script};
    delete_edge(state, console);
    EXPECT_EQ(console.output(), kDeletePrompts);
    EXPECT_EQ(console.pending_input(), "\n");  // the menu's next read skips it
  }
}

TEST(DeleteEdge, NodeNotFoundChangesNothing) {
  const std::string failure = newlines(4) +
                              "One of the specified nodes could not be found;\n"
                              "Check the network using the 'view menu'." +
                              newlines(11) + kPressEnter;
  // Layer 3 has no node 2, layer 4 does not exist, and node -1 matches nothing. The final empty
  // line answers the pause.
  for (const char* script : {"1 2\n3 2\n\n", "4 1\n2 1 tail\n\n", "1 -1\n2 1\n\n"}) {
    SCOPED_TRACE(script);
    SimulatorState state;
    make_base(state);
    const std::string before = describe_network(state.network);
    ScriptConsole console{script};
    delete_edge(state, console);
    EXPECT_EQ(console.output(), kDeletePrompts + failure);
    EXPECT_EQ(console.pending_input(), "");
    EXPECT_EQ(describe_network(state.network), before);
  }
  SimulatorState state;
  make_base(state);
  // "?" as the source node ends the questions after the first line of prompts.
  ScriptConsole console{"1\n?\n\n"};
  delete_edge(state, console);
  EXPECT_EQ(console.output(),
            "\fEnter the description of the units to be disconnected.\n\n"
            "Enter layer number of source unit:  Enter number of source unit:        " +
                failure);
  EXPECT_EQ(console.pending_input(), "");
}

// change_edge_weight asks with "source node" in one place and a blank line between source and
// target.
const std::string kChangePrompts =
    "\fEnter the units the edge is connecting.\n\n"
    "Layer number of source unit:  Number of source node:        \n\n"
    "Layer number of target unit:  Number of target unit:        ";

TEST(ChangeEdgeWeight, ShowsTheWeightAndReplacesOnlyIt) {
  SimulatorState state;
  make_base(state);
  // Edge 2.2→3.1 has weight 6. The change value set here must survive the edit.
  Edge& edge = *node_at(state.network, 2, 2).outgoing;
  edge.change = 0.125f;
  ScriptConsole console{"2\n2\n3\n1\n-0.75\n"};
  change_edge_weight(state, console);
  // The current weight is printed with six decimals, and no pause follows success.
  EXPECT_EQ(console.output(), kChangePrompts +
                                  "\n\nThe current edge's weight is 6.000000"
                                  "\nEnter new weight:             ");
  EXPECT_EQ(edge.weight, -0.75f);
  // The old weight moves into previous_weight.
  EXPECT_EQ(edge.previous_weight, 6.0f);
  EXPECT_EQ(edge.change, 0.125f);
  EXPECT_EQ(console.pending_input(), "\n");
}

TEST(ChangeEdgeWeight, WeightThatIsNotANumberKeepsTheWeightAndSwallowsTheLine) {
  SimulatorState state;
  make_base(state);
  // "add" must not reach the menu as the letter a.
  ScriptConsole console{"2 2 3 1\nadd one\nq\n"};
  change_edge_weight(state, console);
  EXPECT_EQ(node_at(state.network, 2, 2).outgoing->weight, 6.0f);
  EXPECT_EQ(console.pending_input(), "q\n");
}

struct ChangeFailureCase {
  const char* script;
  const char* message;
  bool all_prompts;
};

// The source is looked up, and a missing one stops the dialogue. The target is only compared by
// number. Node 3.1 exists but has no outgoing edge. 65538 is 65536 + 2 and must not wrap onto node
// 2. "x" as target number matches no edge.
const ChangeFailureCase kChangeFailures[] = {
    {"3 2\n1 1\n\n", "The source node could not be found.\n", true},
    {"0 1\n2 1\n\n", "The source node could not be found.\n", true},
    {"1 one\n\n", "The source node could not be found.\n", false},
    // The target is matched by numbers and never looked up: a target that
    // does not exist is simply an edge that is not there.
    {"1 1\n3 1\n\n", "There is no edge between the specified units.\n", true},
    {"1 1\n2 7\n\n", "There is no edge between the specified units.\n", true},
    {"3 1\n2 1\n\n", "There is no edge between the specified units.\n", true},
    {"1 1\n2 65538\n\n", "There is no edge between the specified units.\n", true},
    {"1 1\n2 x\n\n", "There is no edge between the specified units.\n", true},
};

// Every failure is followed by "Check the network and try again.", ten newlines and the pause.
TEST(ChangeEdgeWeight, FailuresSayWhichAndChangeNothing) {
  for (const ChangeFailureCase& c : kChangeFailures) {
    SCOPED_TRACE(c.script);
    SimulatorState state;
    make_base(state);
    const std::string before = describe_network(state.network);
    ScriptConsole console{c.script};
    change_edge_weight(state, console);
    const std::string prompts = c.all_prompts ? kChangePrompts
                                              : "\fEnter the units the edge is connecting.\n\n"
                                                "Layer number of source unit:  Number of source node:        ";
    EXPECT_EQ(console.output(), prompts + "\n\n" + c.message + "Check the network and try again." +
                                    newlines(10) + kPressEnter);
    EXPECT_EQ(console.pending_input(), "");
    EXPECT_EQ(describe_network(state.network), before);
  }
}

}  // namespace
