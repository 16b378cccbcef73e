/*
 * Tests the commands that build, load and save a network, each run against a scripted console with
 * the whole screen text compared. build_or_load_network first offers to save the network in
 * memory, then loads from a file or asks for layers and, if wanted, random weights;
 * save_network_command writes the network under a typed name. The tests check which parts of
 * SimulatorState each path takes from a file and which it keeps. They also check that refusals for
 * bad files, failed writes and memory limits leave the old network and files as they were, and
 * which file identities the state keeps after saves and loads.
 */
#include "storage/network_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "network/random.h"
#include "support/files.h"
#include "support/network_builder.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"
#include "support/test_folder.h"

// The expected screens below are laid out by hand, a printed line to a
// source line; the formatter would join and split them.
// clang-format off

namespace fs = std::filesystem;

namespace {

// A small network file whose header values the load test reads back: eta 0.25, alpha 0.9, 500
// epochs, symmetry 2, M 1.5, increase rate 0.02 and bound 0.8.
constexpr std::string_view kSmallNetwork =
    "2 0.250000 0.900000 500 2 1.500000 0.020000 0.800000\n"
    "1\n1  1    0.000000    0.000000\n"
    "1\n2  1    0.500000   -0.250000\n"
    "1  1  0.750000  1  2\n";

// A state holding a built network, with settings a load must not touch.
SimulatorState state_with_network() {
  SimulatorState state;
  make_layers(state.network, {2, 2, 1});
  connect_fully(state.network, {0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f});
  state.network_name = "unnamed";
  state.layer_count = 3;
  state.epochs_run = 40;
  state.learning.eta = 0.125f;
  // random_lower is not read from a network file, so a load must leave it at -0.5.
  state.random_lower = -0.5f;
  state.training_set = {{{0, 1}, {1}}};
  return state;
}

TEST(BuildOrLoad, LoadingTakesTheNetworkTheParametersAndTheTypedName) {
  const fs::path path = fresh_folder() / "small.net";
  write_file(path, kSmallNetwork);
  SimulatorState state = state_with_network();
  // n declines saving "unnamed" and y asks for a file; the name is read as one word and the
  // newline after it stays unread.
  ScriptConsole console{"n\ny\n" + path.string() + "\n"};
  build_or_load_network(state, console);

  EXPECT_EQ(console.output(),
            "\funnamed is in memory, do you want to save it?  (y/n): "
            "\fDo you want to load network from file?  (y/n): "
            "\nEnter name of file with the network:  ");
  EXPECT_TRUE(state.network_defined());
  // The typed path becomes the network's name.
  EXPECT_EQ(state.network_name, path.string());
  EXPECT_EQ(state.layer_count, 2);
  EXPECT_EQ(state.learning.eta, 0.25f);
  EXPECT_EQ(state.learning.alpha, 0.9f);
  EXPECT_EQ(state.epochs_run, 500);
  EXPECT_EQ(state.transfer.symmetric, 2);
  EXPECT_EQ(state.transfer.amplitude, 1.5f);
  EXPECT_EQ(state.learning.eta_increase_rate, 0.02f);
  EXPECT_EQ(state.learning.eta_bound, 0.8f);
  // random_lower is not in the file and keeps its value; the training set stays loaded too.
  EXPECT_EQ(state.random_lower, -0.5f);
  EXPECT_TRUE(state.training_set_loaded());
  EXPECT_EQ(count_layers(state.network), 2);
  EXPECT_EQ(node_at(state.network, 2, 1).threshold, -0.25f);
  EXPECT_EQ(node_at(state.network, 1, 1).outgoing->weight, 0.75f);
  EXPECT_EQ(console.pending_input(), "\n");
}

TEST(BuildOrLoad, AFileThatCannotBeLoadedLeavesNoNetwork) {
  const fs::path folder = fresh_folder();
  write_file(folder / "bad.net", "2 0.25 0.9 500 2 1.5 0.02 0.8\n1\n1 1 0 0\n1\n2 1 0 0\n1 1 0.5 2 2\n");
  struct Case {
    std::string name;
    std::string screen;
  };
  // Each refusal is padded to 23 lines in all before the press-Enter pause: two message lines plus
  // 21, or one plus 22.
  const Case cases[] = {
      {(folder / "bad.net").string(),
       "Unable to load " + (folder / "bad.net").string() + ", try again.\n"
       "Line 6: expected an edge to a node that exists, found node 2 of layer 2.\n" +
           std::string(21, '\n')},
      {(folder / "missing.net").string(),
       "Unable to open " + (folder / "missing.net").string() + ", try again.\n" + std::string(22, '\n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorState state = state_with_network();
    // Only the first word is the file name; the rest of the line and the blank line that answers
    // the pause are used up, leaving "h\n".
    ScriptConsole console{"n\ny\n" + c.name + " rest of line\n\nh\n"};
    build_or_load_network(state, console);
    EXPECT_EQ(console.output(),
              "\funnamed is in memory, do you want to save it?  (y/n): "
              "\fDo you want to load network from file?  (y/n): "
              "\nEnter name of file with the network:  " +
                  c.screen + kPressEnter);
    EXPECT_EQ(console.pending_input(), "h\n");
    // The old network is gone even though the load failed: the state holds no network, the name
    // "empty" and no epochs.
    EXPECT_FALSE(state.network_defined());
    EXPECT_EQ(state.network.first_layer, nullptr);
    EXPECT_EQ(state.network_name, "empty");
    EXPECT_EQ(state.epochs_run, 0);
    // Nothing of the file reaches the state.
    EXPECT_EQ(state.layer_count, 3);
    EXPECT_EQ(state.learning.eta, 0.125f);
    EXPECT_EQ(state.transfer.symmetric, 0);
    EXPECT_TRUE(state.training_set_loaded());
  }
}

// The user asked to keep the network: when that save fails, it stays.
TEST(BuildOrLoad, AFailedSaveOfferedFirstKeepsTheNetworkAndEndsTheCommand) {
  const fs::path folder = fresh_folder();
  write_file(folder / "net1", kSmallNetwork);
  struct Case {
    const char* name;
    std::string network_name;
    std::size_t size_limit;  // 0: none
    std::string screen;
  };
  const Case cases[] = {
      {"not created", (folder / "missing" / "net1").string(), 0, "Error in openning the file, try again"},
      {"written in part", (folder / "net1").string(), 10,
       "Error in writing " + (folder / "net1").string() +
           " (File too large), the file is as it was, try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the command once and returns the screen, the name, the unread input and whether the
    // network is the very same one, so that it can run inside with_file_size_limit.
    const auto run = [&c] {
      SimulatorState state = state_with_network();
      state.network_name = c.network_name;
      const Layer* layers = state.network.first_layer;
      // "y and more" answers the save question by its first letter; the failed save ends the
      // command at once, leaving "n\ny\n" unread.
      ScriptConsole console{"y and more\n\nn\ny\n"};
      build_or_load_network(state, console);
      const bool kept = state.network_defined() && state.network.first_layer == layers &&
                        count_layers(state.network) == 3 && state.layer_count == 3 &&
                        state.epochs_run == 40 && state.learning.eta == 0.125f && state.training_set_loaded() &&
                        node_at(state.network, 1, 1).outgoing->weight == -0.5f;
      return console.output() + "|" + state.network_name + "|" + console.pending_input() + "|" +
             (kept ? "kept" : "changed");
    };
    // The second case runs under a 10-byte file size limit, so the save fails part way with "File
    // too large".
    const std::string outcome = c.size_limit == 0 ? run() : with_file_size_limit(c.size_limit, run);
    EXPECT_EQ(outcome, "\f" + c.network_name + " is in memory, do you want to save it?  (y/n): " +
                           c.screen + std::string(22, '\n') + kPressEnter + "|" +
                           c.network_name + "|n\ny\n|kept");
  }
  // The earlier file is unchanged and no other file is left beside it.
  EXPECT_EQ(read_file(folder / "net1"), kSmallNetwork);
  EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
}

TEST(BuildOrLoad, RandomWeightsAreDrawnPairBySourceByTargetInOrder) {
  SimulatorState state;
  // A fresh state has no network, so no save question comes: n declines loading, y asks for random
  // weights in [-0.5, 0.25], then come 3 layers of 2, 3 and 1 nodes.
  state.random_seed = 2147483648.0f;
  ScriptConsole console{"n\ny\n-0.5 0.25\n3\n2\n3\n1\n"};
  build_or_load_network(state, console);
  ASSERT_TRUE(state.network_defined());
  EXPECT_EQ(state.network_name, "unnamed");
  EXPECT_EQ(state.random_lower, -0.5f);
  EXPECT_EQ(state.random_upper, 0.25f);

  // Replays the draws from the same seed: one random_in_interval per edge, by source node and then
  // by target in node order, each draw advancing the seed.
  float seed = 2147483648.0f;
  int edges = 0;
  for (const Layer* layer = state.network.first_layer; layer->next != nullptr; layer = layer->next) {
    for (const Node* source = layer->first_node; source != nullptr; source = source->next) {
      std::vector<const Edge*> by_target;
      for (const Edge* edge = source->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        by_target.insert(by_target.begin(), edge);  // the list runs from the last target
      }
      ASSERT_EQ(by_target.size(), static_cast<std::size_t>(count_nodes(layer->next->first_node)));
      for (const Node* target = layer->next->first_node; target != nullptr; target = target->next) {
        // target->number counts from 1.
        const Edge* edge = by_target[static_cast<std::size_t>(target->number - 1)];
        EXPECT_EQ(edge->target, target);
        const float drawn = random_in_interval(seed, -0.5f, 0.25f);
        EXPECT_EQ(edge->weight, drawn);
        EXPECT_EQ(edge->previous_weight, drawn);
        ++edges;
      }
    }
  }
  // 2 * 3 + 3 * 1 = 9 edges.
  EXPECT_EQ(edges, 9);
  // The state's seed ends where the replay's does, so later draws continue the same sequence.
  EXPECT_EQ(state.random_seed, seed);
}

// What an out-of-memory refusal must leave: the network of state_with_network
// with its name, parameters and random settings, and the rest of the script.
std::string kept_or_changed(const SimulatorState& state, const Layer* layers, float seed) {
  const bool kept = state.network_defined() && state.network.first_layer == layers &&
                    state.network_name == "unnamed" && count_layers(state.network) == 3 &&
                    state.layer_count == 3 && state.epochs_run == 40 && state.learning.eta == 0.125f &&
                    state.random_lower == -0.5f && state.random_upper == 1.0f && state.random_seed == seed &&
                    state.training_set_loaded() && node_at(state.network, 1, 1).outgoing->weight == -0.5f;
  return kept ? "kept" : "changed";
}

// Running out of memory while a new network is built or loaded refuses the
// command and keeps the one in memory, whatever the user typed before.
TEST(BuildOrLoad, ANetworkTooLargeForTheMemoryIsRefusedAndTheOldOneKept) {
  // When the memory room cannot be limited here, the reason given is used to skip the test.
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  // 300,000 parallel edges: 3 MB of text, about 17 MB of records.
  const fs::path big = fresh_folder() / "big.net";
  {
    std::ofstream out(big, std::ios::binary);
    // A header, two layers of one node each, then the same edge line repeated 300,000 times.
    out << "2 0.5 0.5 7 1 2 0.5 0.5\n1\n1 1 0 0\n1\n2 1 0 0\n";
    for (int i = 0; i < 300000; ++i) out << "1 1 0.5 1 2\n";
  }
  const std::string refused_build =
      "\n" "Not enough memory for this network, ABORTED; nothing has changed.\n" + std::string(22, '\n') +
      kPressEnter;
  struct Case {
    const char* name;
    std::size_t room;
    std::string script;
    std::string screen;  // after the save question and the cleared screen
  };
  // The two builds ask for sizes too large for the room and are refused once the last count is
  // typed; the load fails on memory while reading. In each case "after\n" is left unread, because
  // the rest of the count's line and the blank line that answers the pause are used up.
  const Case cases[] = {
      {"2 layers of 32767 nodes, fully connected: a thousand million edges", std::size_t{64} << 20,
       "n\nn\ny\n-1 1\n2\n32767\n32767 rest\n\nafter\n",
       "Do you want to load network from file?  (y/n): \nDo you want random weights?  (y/n): "
       "\nGive lower limit of random interval: Give upper limit of random interval: \n"
       "\n\nEnter number of layers:  \n"
       "Number of nodes for layer No. 1:  Number of nodes for layer No. 2:  " +
           refused_build},
      {"one layer of 32767 nodes, not connected", std::size_t{1} << 20, "n\nn\nn\n1\n32767 rest\n\nafter\n",
       "Do you want to load network from file?  (y/n): \nDo you want random weights?  (y/n): "
       "\n\nEnter number of layers:  \n"
       "Number of nodes for layer No. 1:  " +
           refused_build},
      {"a file of 300,000 edges", std::size_t{16} << 20, "n\ny\n" + big.string() + " rest\n\nafter\n",
       "Do you want to load network from file?  (y/n): \nEnter name of file with the network:  "
       "Unable to load " + big.string() + ", try again.\n"
       "Not enough memory for this network; nothing has changed.\n" + std::string(21, '\n') +
           kPressEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorState state = state_with_network();
    state.random_seed = 12345.0f;
    // The command and the check of the state both run inside the memory room, and the outcome
    // comes back as one string.
    const std::string outcome = with_memory_room(c.room, [&state, &c] {
      const Layer* layers = state.network.first_layer;
      ScriptConsole console{c.script};
      build_or_load_network(state, console);
      return console.output() + "|" + console.pending_input() + "|" + kept_or_changed(state, layers, 12345.0f);
    });
    // Whatever was typed, the network, its name, its parameters and the random seed are as before.
    EXPECT_EQ(outcome, "\funnamed is in memory, do you want to save it?  (y/n): \f" + c.screen + "|after\n|kept");
  }
}

TEST(AskLayers, CountsThatAreNotNumbersOr16BitAreAskedAgain) {
  SimulatorState state;
  Network network;
  // "two layers" is no number and 40000 does not fit 16 bits, so the count is asked again without
  // a message, and 2 is taken. For layer 1, 0 and -3 draw the one-node message, x and -32769 are
  // asked again silently, and 3 is taken; layer 2 reads 1 and leaves " more\n".
  ScriptConsole console{"two layers\n40000\n2\n0\nx\n-32769\n-3\n3\n1 more\n"};
  EXPECT_TRUE(ask_layers(state, console, network));
  EXPECT_EQ(console.output(),
            "\n\nEnter number of layers:  "
            "\n\nEnter number of layers:  "
            "\n\nEnter number of layers:  \n"
            "Number of nodes for layer No. 1:  "
            "\nThere must be at least one node.\n\n"
            "Number of nodes for layer No. 1:  "
            "Number of nodes for layer No. 1:  "
            "Number of nodes for layer No. 1:  "
            "\nThere must be at least one node.\n\n"
            "Number of nodes for layer No. 1:  "
            "Number of nodes for layer No. 2:  ");
  EXPECT_EQ(state.layer_count, 2);
  EXPECT_EQ(count_nodes(network.first_layer->first_node), 3);
  EXPECT_EQ(count_nodes(network.first_layer->next->first_node), 1);
  EXPECT_EQ(console.pending_input(), " more\n");
}

TEST(SaveCommand, AWriteThatFailsShowsWhyAndKeepsTheEarlierFile) {
  const fs::path path = fresh_folder() / "net1";
  write_file(path, kSmallNetwork);
  // With 10 bytes allowed the save fails part way; the name still becomes the typed path, and the
  // earlier file stays whole.
  const std::string outcome = with_file_size_limit(10, [&path] {
    SimulatorState state = state_with_network();
    ScriptConsole console{path.string() + "\n\n"};
    save_network_command(state, console);
    return console.output() + "|" + state.network_name + "|" + console.pending_input();
  });
  EXPECT_EQ(outcome, "\fEnter name for file to save network:  Error in writing " + path.string() +
                         " (File too large), the file is as it was, try again" +
                         std::string(22, '\n') + kPressEnter + "|" + path.string() + "|");
  EXPECT_EQ(read_file(path), kSmallNetwork);
  EXPECT_EQ(files_in(path.parent_path()), std::set<std::string>{"net1"});
}

// The text of a large network is made in memory before it is written; when
// it does not fit, the save fails as a write does and the file stays.
TEST(SaveCommand, ATextTooLargeForTheMemoryIsAFailedWrite) {
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  const fs::path path = fresh_folder() / "net1";
  write_file(path, kSmallNetwork);
  SimulatorState state;
  // 32767 source nodes by 4 targets make 131,068 edges.
  make_layers(state.network, {32767, 4});  // a text of about 3 MB
  connect_fully(state.network, std::vector<float>(32767 * 4, 0.5f));
  // With 1 MB of room the text cannot be built, and the failure is shown as a write error carrying
  // the system's reason.
  const std::string outcome = with_memory_room(std::size_t{1} << 20, [&state, &path] {
    ScriptConsole console{path.string() + "\n\nafter\n"};
    save_network_command(state, console);
    return console.output() + "|" + console.pending_input() + "|" + state.network_name;
  });
  EXPECT_EQ(outcome, "\fEnter name for file to save network:  Error in writing " + path.string() +
                         " (Cannot allocate memory), the file is as it was, try again" +
                         std::string(22, '\n') + kPressEnter + "|after\n|" + path.string());
  EXPECT_EQ(read_file(path), kSmallNetwork);
}

// The production log is refused on the files the network and the training
// set were read from or saved to, by their device and inode. A save puts a
// new file in place and frees the old one's inode number for the next new
// file; an identity kept for a replaced file, or for a network no longer in
// memory, would later refuse a file that merely got that number.
TEST(SaveCommand, KeepsOnlyTheIdentitiesOfFilesThatStillHoldWhatTheyHeld) {
  const fs::path folder = fresh_folder();
  const std::string loaded = (folder / "loaded.net").string();
  const std::string training = (folder / "set.trn").string();
  const std::string other = (folder / "other.net").string();
  // Each case runs commands on a network loaded from loaded.net with a training set from set.trn,
  // then compares the identities the state keeps with those of the named files, or with none.
  struct Step {
    char command;  // s: save, b: build or load
    std::string input;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<std::string> loaded_from, saved_to, training_file;
  };
  // A save over a file drops any identity that named that file. A new build drops the loaded-from
  // identity and a new load replaces it, and neither keeps a saved-to identity. The training set's
  // file is kept unless it is saved over.
  const Case cases[] = {
      {"saved over the file it was loaded from", {{'s', loaded}}, std::nullopt, loaded, training},
      {"saved over the training set's file", {{'s', training}}, loaded, training, std::nullopt},
      {"saved elsewhere", {{'s', other}}, loaded, other, training},
      {"saved elsewhere, then over the training set's file", {{'s', other}, {'s', training}}, loaded, training,
       std::nullopt},
      {"a new network built", {{'b', "n\nn\nn\n1\n1"}}, std::nullopt, std::nullopt, training},
      {"another network loaded", {{'b', "n\ny\n" + other}}, other, std::nullopt, training},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The files are written again for each case, since a save in an earlier case replaced them.
    write_file(loaded, kSmallNetwork);
    write_file(other, kSmallNetwork);
    write_file(training, "0 1 1\n");
    SimulatorState state = state_with_network();
    state.network_name = loaded;
    state.network_loaded_from = identity_of(loaded);
    state.training_file = identity_of(training);
    for (const Step& step : c.steps) {
      // Each step's script gets a final newline; for a save the script is just the file name.
      ScriptConsole console{step.input + "\n"};
      if (step.command == 's') save_network_command(state, console);
      else build_or_load_network(state, console);
    }
    // Maps an expected file name to its current identity, and no name to none.
    const auto identity = [](const std::optional<std::string>& name) {
      return name ? identity_of(*name) : std::nullopt;
    };
    EXPECT_EQ(state.network_loaded_from, identity(c.loaded_from));
    EXPECT_EQ(state.network_saved_to, identity(c.saved_to));
    EXPECT_EQ(state.training_file, identity(c.training_file));
  }
}

}  // namespace
