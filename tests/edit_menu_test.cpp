/*
 * Drives edit_and_view_menu, add_node and remove_node through scripted consoles, starting from a
 * 2-2-1 network with a fixed seed. Tests compare screens, refusals and leftover input. kSequences
 * fixes the exact order of every edge list after typed edit sessions, using describe_network with
 * random weights named r0, r1, ... by draws_from_seed, which repeats the generator's sequence. The
 * seed left after a session shows how many draws a command made. The last test walks every list
 * after removals that leave edges still pointing at a removed node.
 */
#include "edit/edit_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/random.h"
#include "network/transfer.h"
#include "support/network_builder.h"
#include "support/network_description.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"

namespace {

constexpr float kSeed = 2147483648.0f;

std::string newlines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// A cleared screen and the given number of empty lines.
std::string cleared_then(int count) {
  // In the expected output, "\f" stands for the cleared screen.
  std::string text = "\f";
  text.append(static_cast<std::size_t>(count), '\n');
  return text;
}

// A 2-2-1 network joined fully with the weights 1 to 6, ready to edit.
void make_base(SimulatorState& state) {
  make_layers(state.network, {2, 2, 1});
  connect_fully(state.network, {1, 2, 3, 4, 5, 6});
  state.random_seed = kSeed;
}

// Each out entry is target weight/previous weight, and each in entry is source and weight. Lists
// run newest first, so 1.1 shows its edge to 2.2, added second, before the one to 2.1.
const char* const kBase =
    "layer 1\n"
    "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
    "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
    "layer 2\n"
    "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
    "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
    "layer 3\n"
    "3.1 out() in(2.2 6, 2.1 5)\n";

// The first draws from kSeed with the default interval, named r0, r1, ...
// so that the table shows which edge got which draw.
struct Draws {
  // Successive results of random_in_interval over -1 to 1.
  std::vector<float> values;
  std::vector<float> seeds_after;  // the seed after each draw
};

// Repeats the command's random draws without touching the state, so expected seeds and weights
// follow from kSeed alone.
Draws draws_from_seed(int count) {
  Draws draws;
  float seed = kSeed;
  for (int i = 0; i < count; ++i) {
    draws.values.push_back(random_in_interval(seed, -1.0f, 1.0f));
    draws.seeds_after.push_back(seed);
  }
  return draws;
}

// Turns a weight equal to a draw into "rN" and any other weight into %g text. If two draws were
// equal, the first index would name both.
WeightText name_draws(const Draws& draws) {
  // The lambda keeps a reference to draws, so the Draws object must outlive the returned function.
  return [&draws](float weight) {
    for (std::size_t i = 0; i < draws.values.size(); ++i) {
      if (weight == draws.values[i]) {
        std::string name = "r";
        name += std::to_string(i);
        return name;
      }
    }
    return printf_string("%g", double{weight});
  };
}

// Five empty lines, the title, three more, the command list, nine more and the command prompt,
// after a cleared screen.
std::string menu_screen() {
  return cleared_then(5) + "                      EDIT and VIEW MENU" + newlines(3) +
         "       (n)  Add a node                  (w)  View synaptic weights\n"
         "       (r)  Remove a node               (a)  View activations and thresholds\n"
         "       (e)  Add an edge                 (t)  View training set\n"
         "       (d)  Delete an edge\n"
         "       (c)  Change edge's weight\n"
         "       (q)  Quit\n" +
         newlines(9) + kCommandPrompt;
}

TEST(EditMenu, RefusesWithoutANetworkAndWaitsForEnter) {
  SimulatorState state;
  // The "\n" answers the pause, and the menu returns without reading "q".
  ScriptConsole console{"\nq\n"};
  edit_and_view_menu(state, console);
  EXPECT_EQ(console.output(),
            cleared_then(7) + "          To 'Edit and View' a network has to be SPECIFIED in advance.\n" +
                "          Choose 'b' in the main menu to specify a network." + newlines(15) +
                kPressEnter);
  EXPECT_EQ(console.pending_input(), "q\n");
}

TEST(EditMenu, RepromptsForLettersOutsideTheListUpperCaseIncluded) {
  SimulatorState state;
  make_base(state);
  // A rejected letter brings only the short reprompt, not the whole menu. Upper-case Q is
  // rejected. "quit now" quits and its rest is discarded. Leaving clears the screen.
  ScriptConsole console{"x\nQ\nquit now\n"};
  edit_and_view_menu(state, console);
  EXPECT_EQ(console.output(), menu_screen() + "Enter one of (n r e d c w a t q):  " +
                                  "Enter one of (n r e d c w a t q):  " + "\f");
  EXPECT_EQ(console.pending_input(), "");
}

// Each row pairs a menu letter with the fewest answers that end its command, and with the text the
// command prints first.
struct DispatchCase {
  const char* script;   // the letter and what its command needs to finish
  const char* opening;  // what the command prints first
};

// 0 is refused as a layer, x is refused as a unit number, and the single "\n" answers a pause.
const DispatchCase kDispatch[] = {
    {"n\n0\n\n", "Enter layer number for new node:  "},
    {"r\n0\n\n", "Enter layer from where the node has to be removed:  "},
    {"e\nx\n\n", "\fEnter the units that the edge will connect."},
    {"d\nx\n\n", "\fEnter the description of the units to be disconnected."},
    {"c\nx\n\n", "\fEnter the units the edge is connecting."},
    {"w\n\n", "       Layer   Node        Weight      Node   Layer\n"},
    {"a\n\n", "\f  Layer     Node        Activity      Threshold\n"},
    {"t\n\n", "\f\n\n\n\n\n\n\n          A TRAINING SET"},
};

// Also on a network whose layers have no nodes left, where every command
// must find nothing rather than walk off a list.
TEST(EditMenu, EachLetterRunsItsCommandAfterAClearedScreenAndTheMenuReturns) {
  // The false pass calls make_layers again with zero nodes per layer, so every command runs on
  // empty lists.
  for (const bool has_nodes : {true, false}) {
    for (const DispatchCase& c : kDispatch) {
      SCOPED_TRACE(std::string{has_nodes ? "2-2-1: " : "0-0-0: "} + c.script);
      SimulatorState state;
      make_base(state);
      if (!has_nodes) make_layers(state.network, {0, 0, 0});
      ScriptConsole console{std::string{c.script} + "q\n"};
      edit_and_view_menu(state, console);
      const std::string& output = console.output();
      // The command's first text must follow a cleared screen after the menu.
      const std::string opening = menu_screen() + "\f" + c.opening;
      EXPECT_EQ(output.substr(0, opening.size()), opening);
      // After each command the full menu is drawn again, and q clears the screen.
      const std::string closing = menu_screen() + "\f";
      ASSERT_GE(output.size(), opening.size() + closing.size());
      EXPECT_EQ(output.substr(output.size() - closing.size()), closing);
      EXPECT_EQ(console.pending_input(), "");
    }
  }
}

TEST(AddNode, FullConnectionDialogueWithANewRange) {
  SimulatorState state;
  make_base(state);
  // The limits line's newline is left pending for the menu's next read.
  ScriptConsole console{"3\ny\ny\n0.5 0.5\n"};
  add_node(state, console);
  EXPECT_EQ(console.output(),
            "Enter layer number for new node:  "
            "\n\nDo you want the node to be fully connected?  (y/n): "
            "\nChange random weights range? (y/n): "
            "\nGive lower limit of random interval: Give upper limit of random interval: \n");
  EXPECT_EQ(state.random_lower, 0.5f);
  EXPECT_EQ(state.random_upper, 0.5f);
  EXPECT_EQ(console.pending_input(), "\n");  // the menu's next read skips it
}

// A node in the middle of 32767-1-32767 needs 65534 edges; when they do not
// fit in memory the node goes again and nothing else has changed.
TEST(AddNode, WhenItsEdgesDoNotFitInMemoryTheNetworkIsAsItWas) {
  // Skips when memory room cannot be limited on this platform.
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  SimulatorState state;
  // Full connection in the middle needs one edge from each of the 32767 nodes before it and one to
  // each of the 32767 after it, 65534 in all.
  make_layers(state.network, {32767, 1, 32767});
  state.random_seed = kSeed;
  const std::string asked =
      "Enter layer number for new node:  "
      "\n\nDo you want the node to be fully connected?  (y/n): "
      "\nChange random weights range? (y/n): ";
  // The refusal text and its pause, after the questions.
  const std::string refusal = newlines(4) + "Not enough memory for the new node; nothing has changed." +
                              newlines(18) + kPressEnter;
  struct Case {
    const char* name;
    std::string script;
    std::string screen;
  };
  // The typed limits -2 and 2 must be dropped with the node. The pause takes the blank line,
  // leaving "after\n".
  const Case cases[] = {
      {"with a new range, whose line is pending", "2\ny\ny\n-2 2\n\nafter\n",
       asked + "\nGive lower limit of random interval: Give upper limit of random interval: \n" + refusal},
      {"with the range as it was", "2\ny\nn\n\nafter\n", asked + refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outcome = with_memory_room(std::size_t{1} << 20, [&state, &c] {
      // mark() records node and edge counts, which must match once the refusal has rolled back.
      const Network::Mark before = state.network.mark();
      ScriptConsole console{c.script};
      add_node(state, console);
      const Network::Mark after = state.network.mark();
      const Layer* middle = state.network.first_layer->next;
      // The middle layer still has its single unconnected node, the outer layers gained no edges,
      // and the range and seed are exactly as before.
      const bool kept = after.nodes == before.nodes && after.edges == before.edges &&
                        count_nodes(middle->first_node) == 1 && middle->first_node->next == nullptr &&
                        middle->first_node->outgoing == nullptr && middle->first_node->incoming == nullptr &&
                        state.network.first_layer->first_node->outgoing == nullptr &&
                        middle->next->first_node->incoming == nullptr && state.random_lower == -1.0f &&
                        state.random_upper == 1.0f && state.random_seed == kSeed;
      return console.output() + "|" + console.pending_input() + "|" + (kept ? "kept" : "changed");
    });
    EXPECT_EQ(outcome, c.screen + "|after\n|kept");
  }
}

// "no" skips the range question and draws nothing, so the new node 2.3 has no edges and the seed
// is unchanged.
TEST(AddNode, AnswerNoLeavesTheNodeUnconnectedWithoutTheRangeQuestion) {
  SimulatorState state;
  make_base(state);
  ScriptConsole console{"2\nno\n"};
  add_node(state, console);
  EXPECT_EQ(console.output(),
            "Enter layer number for new node:  "
            "\n\nDo you want the node to be fully connected?  (y/n): ");
  const Node& added = node_at(state.network, 2, 3);
  EXPECT_EQ(added.outgoing, nullptr);
  EXPECT_EQ(added.incoming, nullptr);
  EXPECT_EQ(state.random_seed, kSeed);
}

// A single layer has no neighbours, so "y" adds no edges and makes no draw.
TEST(AddNode, InANetworkOfOneLayerGetsNoEdgesAndDrawsNothing) {
  SimulatorState state;
  make_layers(state.network, {2});
  state.random_seed = kSeed;
  ScriptConsole console{"1\ny\nn\n"};
  add_node(state, console);
  EXPECT_EQ(describe_network(state.network),
            "layer 1\n1.1 out() in()\n1.2 out() in()\n1.3 out() in()\n");
  EXPECT_EQ(state.random_seed, kSeed);
}

// The new node starts with threshold and activation 0, and layer_number is set to its layer.
TEST(AddNode, NewNodeStartsAtZero) {
  SimulatorState state;
  make_base(state);
  node_at(state.network, 1, 2).threshold = 0.25f;
  node_at(state.network, 1, 2).activation = -0.5f;
  ScriptConsole console{"1\nn\n"};
  add_node(state, console);
  const Node& added = node_at(state.network, 1, 3);
  EXPECT_EQ(added.layer_number, 1);
  EXPECT_EQ(added.threshold, 0.0f);
  EXPECT_EQ(added.activation, 0.0f);
}

// Below 1, above the count, beyond any integer type, or not a number at all:
// one refusal, whose first pause takes the rest of the line and the second
// the user's Enter.
const char* const kBadLayers[] = {"0\n\n", "4\n\n", "-1\n\n", "65537\n\n",
                                  "99999999999999999999999\n\n", "x 2\n\n", "two\n\n"};

// kBadLayers covers 0, 4 and -1, 65537 (2^16 + 1, which would wrap to 1), a number past long long
// and text. Each gets the same refusal naming 3 layers, whose pause eats the rest of the line and
// then the blank line.
TEST(NodeCommands, LayerOutsideTheNetworkIsRefusedAndNothingChanges) {
  const std::string refusal = newlines(4) + "There are only 3 layers in the network, try again." +
                              newlines(18) + kPressEnter;
  // The two node commands share the refusal, so one table runs both against every bad layer.
  struct Command {
    void (*run)(SimulatorState&, Console&);
    const char* prompt;
  };
  const Command commands[] = {{add_node, "Enter layer number for new node:  "},
                              {remove_node, "Enter layer from where the node has to be removed:  "}};
  for (const Command& command : commands) {
    for (const char* input : kBadLayers) {
      SCOPED_TRACE(std::string{command.prompt} + input);
      SimulatorState state;
      make_base(state);
      ScriptConsole console{input};
      command.run(state, console);
      EXPECT_EQ(console.output(), command.prompt + refusal);
      EXPECT_EQ(console.pending_input(), "");
      // The refused command must leave the network exactly as kBase.
      EXPECT_EQ(describe_network(state.network), kBase);
    }
  }
}

TEST(RemoveNode, LayerWithoutNodesIsReportedAndNothingChanges) {
  SimulatorState state;
  make_layers(state.network, {1, 1});
  // Clearing the head pointer makes an empty second layer without going through remove_node.
  state.network.first_layer->next->first_node = nullptr;
  ScriptConsole console{"2\n\n"};
  remove_node(state, console);
  EXPECT_EQ(console.output(), "Enter layer from where the node has to be removed:  " + newlines(4) +
                                  "There are no nodes left in layer 2." + newlines(18) +
                                  kPressEnter);
  EXPECT_EQ(console.pending_input(), "");
  EXPECT_EQ(describe_network(state.network), "layer 1\n1.1 out() in()\nlayer 2\n");
}

// Edit sequences typed at the menu, starting from kBase, and every list of
// the network afterwards. rN is the N-th random draw.
struct EditSequence {
  // Label used in the trace.
  const char* name;
  // Input typed at the edit menu, from the first letter to the closing q.
  const char* script;  // ends with the menu's q
  // Number of draws made, which selects the expected seed.
  int draws;
  // The describe_network text expected afterwards, with draws named rN.
  const char* lists;
};

// A new node's own outgoing edges get previous weight equal to the weight (r0/r0). Edges into it
// from other nodes get previous weight 0 (r1/0). In the middle layer the outgoing edge takes r0
// and the incoming edges r1 and r2. Parallel edges are listed newest first, and change and delete
// act on the newest. A removed node's number is reused by the next node added to its layer.
const EditSequence kSequences[] = {
    {"node added to a middle layer: outgoing drawn first, incoming after, previous_weight 0",
     "n\n2\ny\nn\nq\n", 3,
     "layer 1\n"
     "1.1 out(2.3 r1/0, 2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.3 r2/0, 2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
     "2.3 out(3.1 r0/r0) in(1.2 r2, 1.1 r1)\n"
     "layer 3\n"
     "3.1 out() in(2.3 r0, 2.2 6, 2.1 5)\n"},
    {"node added to the first layer gets only outgoing edges", "n\n1\ny\nn\nq\n", 2,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "1.3 out(2.2 r1/r1, 2.1 r0/r0) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.3 r0, 1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.3 r1, 1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"},
    {"node added to the last layer gets only incoming edges", "n\n3\ny\nn\nq\n", 2,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.2 r0/0, 3.1 5/5) in(1.2 3, 1.1 1)\n"
     "2.2 out(3.2 r1/0, 3.1 6/6) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"
     "3.2 out() in(2.2 r1, 2.1 r0)\n"},
    {"node added without connection", "n\n2\nn\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
     "2.3 out() in()\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"},
    {"node added after a change of the random range", "n\n3\ny\ny\n0.5 0.5\nq\n", 2,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.2 0.5/0, 3.1 5/5) in(1.2 3, 1.1 1)\n"
     "2.2 out(3.2 0.5/0, 3.1 6/6) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"
     "3.2 out() in(2.2 0.5, 2.1 0.5)\n"},
    {"last node of a middle layer removed", "r\n2\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.1 1/1) in()\n"
     "1.2 out(2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "layer 3\n"
     "3.1 out() in(2.1 5)\n"},
    {"node added and removed again", "n\n2\ny\nn\nr\n2\nq\n", 3, kBase},
    {"node removed and added again takes the number back", "r\n2\nn\n2\nn\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.1 1/1) in()\n"
     "1.2 out(2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "2.2 out() in()\n"
     "layer 3\n"
     "3.1 out() in(2.1 5)\n"},
    {"only node of a layer removed, then the empty layer asked again", "r\n3\nr\n3\n\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out() in(1.2 3, 1.1 1)\n"
     "2.2 out() in(1.2 4, 1.1 2)\n"
     "layer 3\n"},
    {"node added to a layer emptied before", "r\n3\nn\n3\ny\nn\nq\n", 2,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 r0/0) in(1.2 3, 1.1 1)\n"
     "2.2 out(3.1 r1/0) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 r1, 2.1 r0)\n"},
    {"parallel edge: the newest is the one changed",
     "e\n1 1\n2 1\nn\n0.5\n\ne\n1 1\n2 1\nn\n0.75\n\nc\n1 1\n2 1\n9\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.1 9/0, 2.1 0.5/0, 2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.1 9, 1.1 0.5, 1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"},
    {"parallel edge: the newest is the one deleted; no edge, nothing deleted",
     "e\n1 1\n2 1\nn\n0.5\n\ne\n1 1\n2 1\nn\n0.75\n\nd\n1 1\n2 1\nd\n1 2\n1 1\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.1 0.5/0, 2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.1 0.5, 1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out() in(2.2 6, 2.1 5)\n"},
    {"edge from a node to itself with a random weight, and an edge backwards",
     "e\n2 1\n2 1\ny\nn\n\ne\n3 1\n1 2\nn\n8\n\nq\n", 1,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.2 4/4, 2.1 3/3) in(3.1 8)\n"
     "layer 2\n"
     "2.1 out(2.1 r0/0, 3.1 5/5) in(2.1 r0, 1.2 3, 1.1 1)\n"
     "2.2 out(3.1 6/6) in(1.2 4, 1.1 2)\n"
     "layer 3\n"
     "3.1 out(1.2 8/0) in(2.2 6, 2.1 5)\n"},
    {"removed node keeps the edge from the last layer and the one into the first; "
     "change matches the target by numbers",
     "e\n3 1\n2 2\nn\n8\n\ne\n2 2\n1 1\nn\n9\n\nr\n2\nc\n3 1\n2 2\n10\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.1 1/1) in(2.2 9)\n"
     "1.2 out(2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "layer 3\n"
     "3.1 out(2.2 10/0) in(2.1 5)\n"},
    {"removed node keeps the older of two parallel edges into it",
     "e\n1 1\n2 2\nn\n7\n\nr\n2\nq\n", 0,
     "layer 1\n"
     "1.1 out(2.2 2/2, 2.1 1/1) in()\n"
     "1.2 out(2.1 3/3) in()\n"
     "layer 2\n"
     "2.1 out(3.1 5/5) in(1.2 3, 1.1 1)\n"
     "layer 3\n"
     "3.1 out() in(2.1 5)\n"},
};

TEST(EditSequences, LeaveEveryListInTheOrderWorkedOutByHand) {
  // Three draws cover the most any sequence makes.
  const Draws draws = draws_from_seed(3);
  for (const EditSequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    SimulatorState state;
    make_base(state);
    ScriptConsole console{sequence.script};
    edit_and_view_menu(state, console);
    EXPECT_EQ(describe_network(state.network, name_draws(draws)), sequence.lists);
    // No draws leaves kSeed. Otherwise the seed is the one after the last draw, for example
    // seeds_after[2] for three draws.
    EXPECT_EQ(state.random_seed, sequence.draws == 0 ? kSeed : draws.seeds_after[sequence.draws - 1]);
    EXPECT_EQ(console.pending_input(), "");
  }
}

// Every record reachable from the layers through any list, read and written
// as a training step would.
void walk_every_list(const Network& network) {
  // Every layer, node and edge list is followed to its end, and every record reached is written
  // to.
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        // Writes through each edge's source and target, so a record an edge still points at is
        // touched here.
        edge->gradient += edge->target->delta * edge->source->activation;
        edge->target->threshold_gradient += edge->target->delta;
      }
      for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        // Incoming lists reach sources that may be outside every layer's node list.
        edge->source->delta += edge->weight * node->delta;
        edge->weight += edge->gradient;
      }
    }
  }
}

TEST(RemoveNode, EdgesLeftPointingAtTheRemovedNodeStayUsable) {
  SimulatorState state;
  make_base(state);
  // 3.1 -> 2.2 and 2.2 -> 1.1 are out of the unlinking's reach; of the two
  // edges 2.2 -> 3.1 only the newer one leaves 3.1's incoming list.
  ScriptConsole console{
      "e\n3 1\n2 2\nn\n0.5\n\n"
      "e\n2 2\n1 1\nn\n0.25\n\n"
      "e\n2 2\n3 1\nn\n0.125\n\n"
      "r\n2\n"
      "n\n2\ny\nn\n"
      "q\n"};
  // This session makes edges 3.1→2.2 and 2.2→1.1 and a second 2.2→3.1, then removes 2.2 and adds a
  // fully connected node back into layer 2.
  edit_and_view_menu(state, console);

  Node& output = node_at(state.network, 3, 1);
  ASSERT_NE(output.outgoing, nullptr);
  // 3.1's only outgoing edge still targets the removed node.
  Node* removed = output.outgoing->target;
  // The removed node is a different object from the new 2.2, yet it keeps its number and layer.
  EXPECT_NE(removed, &node_at(state.network, 2, 2));  // a new node took its number
  EXPECT_EQ(removed->number, 2);
  EXPECT_EQ(removed->layer_number, 2);
  EXPECT_EQ(node_at(state.network, 1, 1).incoming->source, removed);

  // The forward pass still adds the removed node's term into the output.
  node_at(state.network, 1, 1).activation = 1.0f;
  node_at(state.network, 1, 2).activation = 0.5f;
  removed->activation = 0.0f;
  // 1.1 and 1.2 feed the output through 2.1. Changing only the removed node's activation must
  // still change the output, because its older edge into 3.1 remains in 3.1's incoming list.
  forward_pass(state.network, {1.0f, 0});
  const float without = output.activation;
  removed->activation = 1.0f;
  forward_pass(state.network, {1.0f, 0});
  EXPECT_NE(output.activation, without);

  // Several rounds of list walks and forward passes must keep running over the edges that remain.
  for (int pass = 0; pass < 3; ++pass) {
    walk_every_list(state.network);
    forward_pass(state.network, {1.0f, 0});
  }

  // Emptying the middle layer leaves the stray edges in place as well.
  ScriptConsole more{"r\n2\nr\n2\nr\n2\n\nq\n"};
  // Two removals empty layer 2. The third "r 2" reports no nodes left, and its pause takes the
  // blank line.
  edit_and_view_menu(state, more);
  EXPECT_EQ(state.network.first_layer->next->first_node, nullptr);
  walk_every_list(state.network);
  forward_pass(state.network, {1.0f, 0});
  EXPECT_EQ(more.pending_input(), "");
}

}  // namespace
