/*
 * Checks the text that training shows: the progress line printed every twentieth epoch, the column
 * that places an error on the 79-column convergence bar, and the bar line with its falling or
 * rising mark. Tables feed progress_line and convergence_column directly. The ConvergenceBar
 * fixture pins the error of a one-layer network so that show_convergence_bar and train_epochs in
 * converge mode can be checked against known screens. train_epochs takes the state, a scripted
 * console, the epoch count and the converge flag, and returns how many epochs it completed.
 */
#include "learning/train_epochs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/network_builder.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// One expected progress line: the epoch right-aligned in 12 columns, eta with three decimals in at
// least 6 columns, and the error with nine decimals left-aligned in 15 columns, where wider values
// push the line out, as the 1234567 and 1e38 rows show.
struct LineCase {
  int epoch;
  float eta, error;
  std::string line;
};

const LineCase kLines[] = {
    {20, 0.01f, 0.25f, "          20   eta:  0.010  error: 0.250000000    \n"},
    {32760, 0.695f, 12.5f, "       32760   eta:  0.695  error: 12.500000000   \n"},
    {40, 12.345f, 1234567.0f, "          40   eta: 12.345  error: 1234567.000000000\n"},
    {60, 0.0005f, 0.0f, "          60   eta:  0.001  error: 0.000000000    \n"},
    {80, 1e38f, kInf, "          80   eta: 99999996802856924650656260769173209088.000  error: inf            \n"},
    {100, 0.01f, kNan, "         100   eta:  0.010  error: nan            \n"},
};

TEST(ProgressLine, EpochEtaAndErrorInTheirColumns) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    // 0.0005f shows as 0.001 at three decimals, and infinity and NaN print as inf and nan in the
    // same padded error field.
    EXPECT_EQ(progress_line(c.epoch, c.eta, c.error), c.line);
  }
}

// Expected bar column for an error: the error times 79, cut to a whole number and held to 0..79.
// For example 0.25 * 79 = 19.75 gives 19 and 0.99 * 79 = 78.2 gives 78; negatives give 0, and 1 or
// more, infinity and NaN give 79.
struct ColumnCase {
  float error;
  int column;
};

const ColumnCase kColumns[] = {
    // clang-format off
    {0.0f, 0},    {0.01f, 0},  {0.1f, 7},  {0.25f, 19},     {0.5f, 39},    {0.99f, 78},
    {1.0f, 79},   {80.0f / 79.0f, 79},      {2.0f, 79},      {1e30f, 79},   {kInf, 79},
    {kNan, 79},   {-0.5f, 0},
    // clang-format on
};

TEST(ConvergenceColumn, SeventyNineColumnsPerUnitOfErrorAtMost79) {
  for (const ColumnCase& c : kColumns) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(convergence_column(c.error), c.column);
  }
}

// A one-layer network compares the targets with the inputs: the error of
// the pair (0 | t) is t * t / 2, and training never changes it.
class ConvergenceBar : public testing::Test {
 protected:
  // Rebuilds the fixture's network and training set so that only the pair's target sets the error;
  // 1.0f puts it at column 39, since 0.5 * 79 = 39.5.
  void use_error_of(float target) {
    make_layers(state.network, {1});
    state.training_set = {{{0}, {target}}};
  }
  SimulatorState state;
};

// One call of show_convergence_bar: previous_error goes in by reference and previous_after is what
// it must hold afterwards; go_on is the expected result, false only when the error is below
// target_error.
struct BarCase {
  float error;
  float previous_error, target_error;
  std::string line;
  bool go_on;
  float previous_after;
};

// '<' marks an error below the previous one and '>' one that is not; the spaces give the column,
// e.g. 0.03125 * 79 = 2.47 gives two and 0.125 * 79 = 9.875 gives nine.
const BarCase kBars[] = {
    {0.5f, 100.0f, 0.1f, std::string(39, ' ') + "<\n", true, 0.5f},
    {0.5f, 0.5f, 0.1f, std::string(39, ' ') + ">\n", true, 0.5f},  // equal: not fallen
    {0.5f, 0.125f, 0.1f, std::string(39, ' ') + ">\n", true, 0.5f},
    {2.0f, 100.0f, 0.1f, std::string(79, ' ') + "<\n", true, 2.0f},
    {0.125f, 0.5f, 0.125f, std::string(9, ' ') + "<\n", true, 0.125f},  // equal to the target: go on
    {0.03125f, 100.0f, 0.1f, "  <\n", false, 100.0f},                   // below: stop, previous kept
};

TEST_F(ConvergenceBar, MarksTheErrorAndStopsBelowTheTarget) {
  for (const BarCase& c : kBars) {
    SCOPED_TRACE(c.line);
    state.target_error = c.target_error;
    float previous = c.previous_error;
    ScriptConsole console{""};
    EXPECT_EQ(show_convergence_bar(state, console, previous, c.error), c.go_on);
    EXPECT_EQ(console.output(), c.line);
    EXPECT_EQ(previous, c.previous_after);
  }
}

TEST_F(ConvergenceBar, ConvergeModeChecksEvery20EpochsAndPrintsNoProgressLines) {
  use_error_of(1.0f);  // error 0.5
  const std::string mark = std::string(39, ' ');
  struct {
    std::int16_t epochs;
    float target_error;
    std::int16_t completed;
    std::string output;
  } const runs[] = {
      {15, 0.1f, 15, ""},
      {45, 0.1f, 45, mark + "<\n" + mark + ">\n"},
      {1000, 0.6f, 20, mark + "<\n"},  // beaten at the first check
      {0, 0.6f, 0, ""},
  };
  // Converge mode checks at epochs 20, 40 and so on: 15 epochs reach no check, 45 reach two, '<'
  // against the starting previous error and then '>' since 0.5 did not fall; with target 0.6 the
  // error 0.5 beats it at epoch 20, so only 20 of 1000 epochs complete.
  for (const auto& run : runs) {
    SCOPED_TRACE(run.epochs);
    state.target_error = run.target_error;
    ScriptConsole console{""};
    // The result counts completed epochs, so an early stop shows as fewer than were asked for.
    EXPECT_EQ(train_epochs(state, console, run.epochs, 1), run.completed);
    EXPECT_EQ(console.output(), run.output);
  }
}

TEST_F(ConvergenceBar, ProgressLinesComeAfterEveryTwentiethEpoch) {
  use_error_of(1.0f);
  ScriptConsole nineteen{""};
  // Nineteen epochs reach no multiple of 20, so nothing is printed.
  EXPECT_EQ(train_epochs(state, nineteen, 19, 0), 19);
  EXPECT_EQ(nineteen.output(), "");
  ScriptConsole sixty{""};
  EXPECT_EQ(train_epochs(state, sixty, 60, 0), 60);
  // Each line shows eta 0.01, the value the adaptation leaves for this network without edges, as
  // TrainEpochsOneLayer also shows.
  EXPECT_EQ(sixty.output(), progress_line(20, 0.01f, 0.5f) + progress_line(40, 0.01f, 0.5f) +
                                progress_line(60, 0.01f, 0.5f));
  EXPECT_EQ(state.error, 0.0f);  // only shown, not stored
}

}  // namespace
