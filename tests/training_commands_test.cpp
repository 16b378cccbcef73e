/*
 * Tests load_training_set through a scripted console. The fixture makes a 2-2-1 network and an
 * earlier one-pair set named old.trn, and each test checks the screen text, the input left unread
 * and what became of that set. A missing network, a network with no input or output nodes, or a
 * lack of memory keeps the earlier set; a file that cannot be opened or holds a non-number clears
 * it.
 */
#include "training/training_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/network_builder.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"
#include "support/test_folder.h"

namespace {

// Newlines that fill the screen before the pause: 22 after a one-line message, 20 after the
// refusals.
std::string lines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

// A training-set file in the test's own folder.
std::string set_file(const std::string& text) {
  // The first call in a test empties the test's folder, so no file from an earlier run remains.
  const std::string path = temp_path("set.trn");
  write_file(path, text);
  return path;
}

class LoadTrainingSet : public testing::Test {
 protected:
  LoadTrainingSet() {
    make_layers(state.network, {2, 2, 1});
    // An earlier set, to see whether it survives.
    state.training_set = {{{9, 9}, {9}}};
    state.training_file_name = "old.trn";
  }
  void expect_earlier_set_kept() {
    EXPECT_TRUE(state.training_set_loaded());
    EXPECT_EQ(state.training_file_name, "old.trn");
    ASSERT_EQ(state.training_set.size(), 1u);
    EXPECT_EQ(state.training_set[0].targets, std::vector<float>{9});
  }
  void expect_no_set() {
    EXPECT_FALSE(state.training_set_loaded());
    EXPECT_EQ(state.training_file_label(), "empty");
    EXPECT_TRUE(state.training_set.empty());
  }
  SimulatorState state;
};

TEST_F(LoadTrainingSet, LoadsTheFileAndTakesItsName) {
  const std::string path = set_file("0 0 0\r\n0 1 1\r\n1 0 1\r\n1 1 0\r\n\x1a");
  ScriptConsole console{path + "\n"};
  load_training_set(state, console);
  EXPECT_EQ(console.output(), "\fEnter the file name of the training set: ");
  EXPECT_EQ(console.pending_input(), "\n");  // the menu's next read skips it
  EXPECT_TRUE(state.training_set_loaded());
  EXPECT_EQ(state.training_file_name, path);
  ASSERT_EQ(state.training_set.size(), 4u);
  EXPECT_EQ(state.training_set[2].inputs, (std::vector<float>{1, 0}));
  EXPECT_EQ(state.training_set[2].targets, std::vector<float>{1});
}

// 300,000 pairs take about 35 MB; with room for 16 the load is refused and
// the earlier set stays, with its name.
TEST_F(LoadTrainingSet, ASetTooLargeForTheMemoryIsRefusedAndTheEarlierOneKept) {
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  std::string pairs;
  for (int i = 0; i < 300000; ++i) pairs += "0 1 1\n";
  const std::string path = set_file(pairs);
  // The 1.8 MB of text (six bytes a pair) is released before the child is made.
  pairs = std::string{};
  // The child works on its own copy of state, so whether the earlier set was kept comes back in
  // the text, joined with the output and the unread input.
  const std::string outcome = with_memory_room(std::size_t{16} << 20, [this, &path] {
    // The name is read up to the blank, the rest of its line is dropped, and the empty line
    // answers the pause, so only after is left.
    ScriptConsole console{path + " rest\n\nafter\n"};
    load_training_set(state, console);
    const bool kept = state.training_set_loaded() && state.training_file_name == "old.trn" &&
                      state.training_set.size() == 1 && state.training_set[0].targets == std::vector<float>{9};
    return console.output() + "|" + console.pending_input() + "|" + (kept ? "kept" : "changed");
  });
  EXPECT_EQ(outcome, "\fEnter the file name of the training set: Unable to read " + path +
                         ": not enough memory for this training set; nothing has changed.\n" + lines(22) +
                         kPressEnter + "|after\n|kept");
}

TEST_F(LoadTrainingSet, WithoutANetworkRefusesAndKeepsTheEarlierSet) {
  // With no network the prompt is never shown; the pause takes the first line and the file name
  // stays unread.
  state.network.clear();
  ScriptConsole console{"\nxor.trn\n"};
  load_training_set(state, console);
  EXPECT_EQ(console.output(), "\fA network has to be SPECIFIED before opening a training set." + lines(20) +
                                  kPressEnter);
  EXPECT_EQ(console.pending_input(), "xor.trn\n");
  expect_earlier_set_kept();
}

TEST_F(LoadTrainingSet, ANetworkWithoutInputOrOutputNodesIsRefused) {
  // Each pass replaces the network; the fixture's set must survive both.
  for (bool hidden_layer : {true, false}) {
    SCOPED_TRACE(hidden_layer ? "empty outer layers" : "one empty layer");
    if (hidden_layer) {
      make_layers(state.network, {0, 3, 0});
    } else {
      make_layers(state.network, {0});
    }
    ScriptConsole console{"\n"};
    load_training_set(state, console);
    EXPECT_EQ(console.output(),
              "\fThe network has neither input nor output nodes: no training set can be read." + lines(20) +
                  kPressEnter);
    EXPECT_EQ(console.pending_input(), "");
    expect_earlier_set_kept();
  }
}

TEST_F(LoadTrainingSet, AFileThatCannotBeOpenedLeavesNoSet) {
  // The folder no-such-folder is never made, so the open fails.
  const std::string path = temp_path("no-such-folder/xor.trn");
  ScriptConsole console{path + " rest of line\n\nmore"};
  load_training_set(state, console);
  EXPECT_EQ(console.output(), "\fEnter the file name of the training set: Unable to open " + path + "\n" +
                                  lines(22) + kPressEnter);
  EXPECT_EQ(console.pending_input(), "more");
  expect_no_set();
}

TEST_F(LoadTrainingSet, TextThatIsNotANumberLeavesNoSet) {
  const std::string path = set_file("0 0 0\n0 1 one\n");
  ScriptConsole console{path + "\n\n"};
  load_training_set(state, console);
  EXPECT_EQ(console.output(), "\fEnter the file name of the training set: Unable to read " + path +
                                  ", line 2: expected a number, found \"one\"\n" + lines(22) +
                                  kPressEnter);
  // Both newlines are taken: the one ending the name and the one answering the pause.
  EXPECT_EQ(console.pending_input(), "");
  expect_no_set();
}

TEST_F(LoadTrainingSet, ASecondLoadReplacesTheFirst) {
  // The fixture's set counts as the first load; this one-pair file replaces it outright.
  const std::string path = set_file("1 2 3\n");
  ScriptConsole console{path + "\n"};
  load_training_set(state, console);
  ASSERT_EQ(state.training_set.size(), 1u);
  EXPECT_EQ(state.training_set[0].inputs, (std::vector<float>{1, 2}));
  EXPECT_EQ(state.training_set[0].targets, std::vector<float>{3});
}

}  // namespace
