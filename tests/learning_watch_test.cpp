/*
 * Tests the timing text shown during training and the two ways training can be stopped early.
 * duration_text and training_status are checked against fixed tables. StopBefore, an EpochWatch,
 * shows that train_epochs asks the watch before each epoch and that stopping leaves the same state
 * and screen as a shorter run. TrainingWatch is checked for how it installs its SIGINT handler,
 * lets it fire once and removes it.
 */
#include "learning/training_watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "learning/train_epochs.h"
#include "storage/network_file.h"
#include "support/network_builder.h"

namespace {

// Rounding can carry a value into the next unit: 0.99996 s shows as "1.0 s", 59.7 s as "1 min 00
// s" and 3599.7 s as "1 h 00 min"; negative times show as "0.0 us".
TEST(DurationText, EachTimeInTheUnitThatSuitsIt) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      // clang-format off
      {0.0, "0.0 us"},          {2e-7, "0.2 us"},          {0.00018, "180 us"},      {0.0032, "3.2 ms"},
      {0.25, "250 ms"},         {0.99996, "1.0 s"},        {11.5, "11.5 s"},         {9.96, "10.0 s"},
      {42.0, "42.0 s"},           {59.7, "1 min 00 s"},      {250.0, "4 min 10 s"},    {3599.4, "59 min 59 s"},
      {3599.7, "1 h 00 min"},   {11074.5, "3 h 05 min"},   {-1.0, "0.0 us"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(duration_text(c.seconds), c.text);
  }
}

TEST(TrainingStatus, EpochTimesAndHowToStopWithinTheWidth) {
  const struct {
    int epoch, epochs_to_run;
    double seconds_per_epoch;
    std::size_t width;
    std::string text;
  } cases[] = {
      {1, 500, -1.0, 79, "epoch 1 of 500; Ctrl-C stops after this epoch"},
      // 963 epochs of 11.5 s are left, the running one included.
      {38, 1000, 11.5, 79,
       "epoch 38 of 1000, 11.5 s/epoch, 3 h 05 min left; Ctrl-C stops after this epoch"},
      {21, 1000, 0.002, 79, "epoch 21 of 1000, 2.0 ms/epoch, 2.0 s left; Ctrl-C stops after this epoch"},
      // Too wide with the time per epoch: it is left out.
      {32767, 32767, 90.0, 79, "epoch 32767 of 32767, 1 min 30 s left; Ctrl-C stops after this epoch"},
      {38, 1000, 11.5, 30, "epoch 38 of 1000, 3 h 05 min l"},
  };
  // The time left counts the running epoch: for epoch 21 of 1000, 980 epochs at 0.002 s give 1.96
  // s, shown as "2.0 s". A negative time per epoch leaves out both times, and the width cuts the
  // text at that many characters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(training_status(c.epoch, c.epochs_to_run, c.seconds_per_epoch, c.width), c.text);
  }
}

// Stops training before epoch `stop_at`, and keeps the counts it was asked with.
class StopBefore final : public EpochWatch {
 public:
  // stop_at is the count of finished epochs at which carry_on first returns false.
  explicit StopBefore(int stop_at) : stop_at_(stop_at) {}
  // Records each epochs_done it is asked with, so the order of asking can be checked.
  bool carry_on(int epochs_done) override {
    asked.push_back(epochs_done);
    return epochs_done < stop_at_;
  }
  std::vector<int> asked;

 private:
  int stop_at_;
};

// A 2-2-1 network on the XOR pairs; with target_error 0 the error can never fall below the target,
// so converge mode never ends a run early.
SimulatorState xor_state() {
  SimulatorState state;
  make_layers(state.network, {2, 2, 1});
  connect_fully(state.network, {0.4f, -0.7f, 0.9f, 0.3f, -0.6f, 0.8f});
  state.training_set = {{{0, 0}, {0}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {0}}};
  state.target_error = 0.0f;
  return state;
}

// Renders the network with network_file_text, putting eta and alpha in the header and holding the
// other header fields fixed, so two states compare equal exactly when their networks, eta and
// alpha do.
std::string network_and_rates(const SimulatorState& state) {
  return network_file_text({3, state.learning.eta, state.learning.alpha, 0, 0, 1.0f, 0.01f, 0.7f}, state.network);
}

// A watch that stops training leaves exactly what training for that many
// epochs leaves: the network, eta and alpha, the screen.
TEST(EpochWatch, StoppedTrainingIsTrainingForTheEpochsFinished) {
  for (const std::int16_t converge : {std::int16_t{0}, std::int16_t{1}}) {
    for (const int stop_at : {0, 7, 20, 59}) {
      SCOPED_TRACE(testing::Message() << "converge " << converge << ", stop before epoch " << stop_at + 1);
      SimulatorState stopped = xor_state();
      ScriptConsole stopped_screen{""};
      StopBefore watch{stop_at};
      // 300 epochs are asked for but the watch ends the run after stop_at; it is asked with 0, 1,
      // ..., stop_at, once before each epoch and once more for the refusal.
      EXPECT_EQ(train_epochs(stopped, stopped_screen, 300, converge, {}, &watch), stop_at);
      std::vector<int> asked;
      for (int done = 0; done <= stop_at; ++done) asked.push_back(done);
      EXPECT_EQ(watch.asked, asked);

      SimulatorState finished = xor_state();
      ScriptConsole finished_screen{""};
      // The run compared against asks for exactly stop_at epochs and has no watch.
      EXPECT_EQ(train_epochs(finished, finished_screen, static_cast<std::int16_t>(stop_at), converge), stop_at);
      EXPECT_EQ(network_and_rates(stopped), network_and_rates(finished));
      EXPECT_EQ(stopped_screen.output(), finished_screen.output());
    }
  }
}

// Reads the current SIGINT handler without changing it, by passing no new action to sigaction.
sighandler_t sigint_action() {
  struct sigaction action {};
  sigaction(SIGINT, nullptr, &action);
  return action.sa_handler;
}

// The handler is there only while the watch lives, takes one Ctrl-C and
// gives way to the default action at once; an ignored SIGINT stays ignored.
TEST(TrainingWatch, CatchesOneCtrlCWhileItLives) {
  ASSERT_EQ(sigint_action(), SIG_DFL);
  ScriptConsole console{""};
  {
    TrainingWatch watch{console, 100};
    ASSERT_NE(sigint_action(), SIG_DFL);
    ASSERT_NE(sigint_action(), SIG_IGN);
    EXPECT_TRUE(watch.carry_on(0));
    EXPECT_TRUE(watch.carry_on(1));
    // One raised SIGINT makes the handler put back the default action, so a second Ctrl-C would
    // end the program.
    raise(SIGINT);
    EXPECT_EQ(sigint_action(), SIG_DFL) << "a second Ctrl-C would not end the program";
    EXPECT_FALSE(watch.carry_on(2));
    EXPECT_TRUE(watch.interrupted());
  }
  EXPECT_EQ(sigint_action(), SIG_DFL);
  {
    // A new watch starts uninterrupted: the flag of the earlier watch does not carry over.
    TrainingWatch watch{console, 100};
    EXPECT_TRUE(watch.carry_on(0)) << "the Ctrl-C of an earlier training stopped this one";
    EXPECT_FALSE(watch.interrupted());
  }
  EXPECT_EQ(sigint_action(), SIG_DFL);

  // With SIGINT ignored beforehand the watch installs nothing, so the raised signal is lost and
  // training goes on.
  signal(SIGINT, SIG_IGN);
  {
    TrainingWatch watch{console, 100};
    EXPECT_EQ(sigint_action(), SIG_IGN);
    raise(SIGINT);
    EXPECT_TRUE(watch.carry_on(0));
  }
  EXPECT_EQ(sigint_action(), SIG_IGN);
  // Puts the default back so that later tests start from SIG_DFL, as the first assertion expects.
  signal(SIGINT, SIG_DFL);
  // Nothing is ever written on the screens.
  EXPECT_EQ(console.output(), "");
  EXPECT_EQ(console.notes(), "");
}

}  // namespace
