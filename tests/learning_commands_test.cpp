/*
 * Tests the learning menu's commands through a scripted console. Each test types a fixed text,
 * then checks the whole screen output, the input left unread and the state fields changed.
 * adjust_training_parameters asks four y/n questions, and a non-number typed as a value becomes
 * the next question's answer. ask_epoch_count and set_convergence read one number each.
 * learn_command trains a 2-2-1 network, adds the epochs run to a total that stops at 32767, and
 * refuses when the network or the training set is missing.
 */
#include "learning/learning_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "learning/train_epochs.h"
#include "support/network_builder.h"
#include "support/screen_texts.h"

namespace {

// Builds count newlines, the blank lines that pad a refusal screen down to its prompt.
std::string lines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

TEST(AdjustTrainingParameters, AnsweringNoChangesNothing) {
  SimulatorState state;
  // "nope" answers the alpha question as a no: the output shows no complaint. The four values
  // checked below are a fresh state's defaults, also shown in the questions.
  ScriptConsole console{"n\nnope\nn\nn\n"};
  adjust_training_parameters(state, console);
  EXPECT_EQ(console.output(),
            "\fDo you want to change eta:   0.010 (y/n): "
            "\nDo you want to change alpha:   0.000 (y/n): "
            "\nDo you want to change the bound of eta:   0.700 (y/n): "
            "\nDo you want to change the increasing rate of eta:   0.010 (y/n): ");
  EXPECT_EQ(console.pending_input(), "");
  EXPECT_EQ(state.learning.eta, 0.01f);
  EXPECT_EQ(state.learning.alpha, 0.0f);
  EXPECT_EQ(state.learning.eta_bound, 0.7f);
  EXPECT_EQ(state.learning.eta_increase_rate, 0.01f);
}

TEST(AdjustTrainingParameters, TakesEveryValueUnchecked) {
  SimulatorState state;
  // "yes" counts as a yes. A negative alpha and a zero bound are both stored as typed. The newline
  // after the last number stays unread.
  ScriptConsole console{"y\n0.5\nyes\n-0.9\ny\n0\ny\n1e-3\n"};
  adjust_training_parameters(state, console);
  EXPECT_EQ(console.output(),
            "\fDo you want to change eta:   0.010 (y/n): Enter new valuse for eta     "
            "\nDo you want to change alpha:   0.000 (y/n): Enter new value for alpha:     "
            "\nDo you want to change the bound of eta:   0.700 (y/n): Enter new value for the bound of eta:     "
            "\nDo you want to change the increasing rate of eta:   0.010 (y/n): "
            "Enter new value for increasing rate of eta:         ");
  EXPECT_EQ(console.pending_input(), "\n");
  EXPECT_EQ(state.learning.eta, 0.5f);
  EXPECT_EQ(state.learning.alpha, -0.9f);
  EXPECT_EQ(state.learning.eta_bound, 0.0f);
  EXPECT_EQ(state.learning.eta_increase_rate, 1e-3f);
}

TEST(AdjustTrainingParameters, TextThatIsNotANumberIsTheNextAnswer) {
  SimulatorState state;
  state.learning.eta = 0.25f;
  // "abc" leaves eta at 0.25 and is then read as the alpha answer. That draws "Bad input!", and
  // the three "n" lines answer alpha, the bound and the rate.
  ScriptConsole console{"y\nabc\nn\nn\nn\n"};
  adjust_training_parameters(state, console);
  EXPECT_EQ(console.output(),
            "\fDo you want to change eta:   0.250 (y/n): Enter new valuse for eta     "
            "\nDo you want to change alpha:   0.000 (y/n): Bad input!  Please enter 'y' or 'n':  \n"
            "\nDo you want to change the bound of eta:   0.700 (y/n): "
            "\nDo you want to change the increasing rate of eta:   0.010 (y/n): ");
  EXPECT_EQ(console.pending_input(), "");
  EXPECT_EQ(state.learning.eta, 0.25f);
}

struct EpochCase {
  std::string typed;
  std::int16_t expected;
  bool refused;
  std::string pending;
};

// expected is the count after the call, and 7 is the count held before it. A refused line is
// consumed along with the following Enter for the prompt, so only "next" remains. "abc" is not
// refused: it leaves no message, keeps 7 and stays wholly unread.
const EpochCase kEpochs[] = {
    {"50\n", 50, false, "\n"},
    {"0\n", 0, false, "\n"},
    {"-3\n", -3, false, "\n"},
    {"32767\n", 32767, false, "\n"},
    {"-32768\n", -32768, false, "\n"},
    {"32768\n\nnext", 7, true, "next"},  // no wrap to -32768
    {"70000 more\n\nnext", 7, true, "next"},
    {"-40000\n\n", 7, true, ""},
    {"99999999999999999999999\n\n", 7, true, ""},
    {"abc\n", 7, false, "abc\n"},  // left for the main menu's next read
};

TEST(AskEpochCount, TakesASixteenBitCountAndRefusesAnyOther) {
  for (const EpochCase& c : kEpochs) {
    SCOPED_TRACE(c.typed);
    SimulatorState state;
    std::int16_t epochs_to_run = 7;
    ScriptConsole console{c.typed};
    ask_epoch_count(state, console, epochs_to_run);
    std::string expected = "\fEnter the number of epochs to train network:  ";
    if (c.refused) {
      expected += "\nThe number of epochs must lie between -32768 and 32767; it stays 7.\n" + lines(20) +
                  kPressEnter;
    }
    EXPECT_EQ(console.output(), expected);
    EXPECT_EQ(epochs_to_run, c.expected);
    EXPECT_EQ(console.pending_input(), c.pending);
  }
}

// With "y" followed by a non-number, converge is still set but the target keeps 0.5, and the text
// is left for the next read.
TEST(SetConvergence, YesTakesATargetAndNoKeepsIt) {
  struct {
    std::string typed;
    std::int16_t converge;
    float target;
    std::string output_after_question;
    std::string pending;
  } const cases[] = {
      {"y\n0.01\n", 1, 0.01f, "\nEnter the rms error to converge to:  ", "\n"},
      {"n\n", 0, 0.5f, "", ""},
      {"y\nabc\n", 1, 0.5f, "\nEnter the rms error to converge to:  ", "abc\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SimulatorState state;
    state.target_error = 0.5f;
    // converge starts at the opposite of the expected value, so each case shows that the call
    // really sets it.
    std::int16_t converge = 1 - c.converge;
    ScriptConsole console{c.typed};
    set_convergence(state, console, converge);
    EXPECT_EQ(console.output(), "\fDo you want to train the network until it converges to an error?   (y/n): " +
                                    c.output_after_question);
    EXPECT_EQ(converge, c.converge);
    EXPECT_EQ(state.target_error, c.target);
    EXPECT_EQ(console.pending_input(), c.pending);
  }
}

// A 2-2-1 network with six fixed weights and the four XOR pairs, with 100 epochs already counted
// so that the tests see epochs added to an existing total.
class LearnCommand : public testing::Test {
 protected:
  LearnCommand() {
    make_layers(state.network, {2, 2, 1});
    connect_fully(state.network, {0.4f, -0.7f, 0.9f, 0.3f, -0.6f, 0.8f});
    state.training_set = {{{0, 0}, {0}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {0}}};
    state.epochs_run = 100;
  }
  SimulatorState state;
};

TEST_F(LearnCommand, TrainsAndAddsTheEpochsCompleted) {
  ScriptConsole console{""};
  // The third argument is the epoch count and the fourth the converge flag, as these tests use
  // them.
  learn_command(state, console, 40, 0);
  EXPECT_EQ(state.epochs_run, 140);
  const std::string& output = console.output();
  // Two progress lines on the cleared screen; their figures are checked
  // against the reference elsewhere.
  const std::size_t line = progress_line(20, 0.01f, 0.5f).size();
  // One form feed and one progress line per 20 epochs: 40 epochs give two lines of equal length, 1
  // + 2 × line characters.
  ASSERT_EQ(output.size(), 1 + 2 * line);
  EXPECT_EQ(output.substr(0, 20), "\f          20   eta:");
  EXPECT_EQ(output.substr(1 + line, 19), "          40   eta:");
}

TEST_F(LearnCommand, ConvergenceStopsAtAMultipleOf20) {
  // Any error meets a target of 100 at the first check, epoch 20, so the total becomes 100 + 20 =
  // 120.
  state.target_error = 100.0f;
  ScriptConsole console{""};
  learn_command(state, console, 1000, 1);
  EXPECT_EQ(state.epochs_run, 120);
}

TEST_F(LearnCommand, TheTotalSticksAtTheLargestSixteenBitCount) {
  // 32760 + 40 would pass the sixteen-bit limit, so the total stops at 32767 and stays there after
  // one more epoch.
  state.epochs_run = 32760;
  ScriptConsole console{""};
  learn_command(state, console, 40, 0);
  EXPECT_EQ(state.epochs_run, 32767);
  learn_command(state, console, 1, 0);
  EXPECT_EQ(state.epochs_run, 32767);
}

TEST_F(LearnCommand, WithoutANetworkOrATrainingSetRefuses) {
  for (const bool has_network : {true, false}) {
    SCOPED_TRACE(has_network ? "no training set" : "no network");
    // One of the two is missing.
    float weight = 0.0f;
    if (has_network) {
      state.training_set.clear();
      // The weight is kept to show that the refusal trains nothing.
      weight = node_at(state.network, 3, 1).incoming->weight;
    } else {
      state.network.clear();
      state.training_set = {{{0, 0}, {0}}};
    }
    ScriptConsole console{"whatever\nnext"};
    learn_command(state, console, 40, 0);
    EXPECT_EQ(console.output(),
              "\f\n\n       You need to SPECIFY A TRAINING SET and OPEN A NETWORK before learning.\n" + lines(18) +
                  "Press 'enter' to continue: ");
    EXPECT_EQ(console.pending_input(), "next");
    EXPECT_EQ(state.epochs_run, 100);
    if (has_network) {
      EXPECT_EQ(node_at(state.network, 3, 1).incoming->weight, weight);
    }
  }
}

}  // namespace
