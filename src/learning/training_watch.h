// What the user sees and can do while "l" trains. Ctrl-C (SIGINT) stops
// training after the epoch that is running: every finished epoch is kept.
// The first Ctrl-C puts the default action back, so a second one ends the
// program as Ctrl-C does everywhere else. When standard error is a
// terminal a status line there tells the epoch, the time an epoch takes,
// the time left and the error last measured; it stays under the progress
// lines as they come. A trace, when there is one, gets every epoch's row.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "learning/train_epochs.h"
#include "learning/training_trace.h"
#include "text/console.h"

// "epoch 38 of 1000, 11.5 s/epoch, 3 h 05 min left, error 0.104123; Ctrl-C
// stops after this epoch", while epoch 38 runs. Without a time per epoch
// (seconds_per_epoch below 0) the two times are left out, without an error
// measured yet the error. The time left is that of every epoch
// still to run; in converge mode training may end sooner. When the line is
// longer than width, the time per epoch goes first, then the error, then the
// end of the line.
std::string training_status(int epoch, int epochs_to_run, double seconds_per_epoch, std::size_t width = 79,
                            std::optional<float> error = std::nullopt);

// A time in the unit that suits it: "180 us", "3.2 ms", "11.5 s", "4 min 10 s",
// "3 h 05 min".
std::string duration_text(double seconds);

// Lives for one "l": installs the Ctrl-C handler (unless SIGINT is ignored,
// as in a program started in the background) and puts back what was there
// when it goes.
class TrainingWatch final : public EpochWatch {
 public:
  // The trace, when given, gets a row for every epoch.
  TrainingWatch(Console& console, int epochs_to_run, TrainingTrace* trace = nullptr);
  ~TrainingWatch();
  TrainingWatch(const TrainingWatch&) = delete;
  TrainingWatch& operator=(const TrainingWatch&) = delete;

  // Cheap: the Ctrl-C flag every epoch, the clock only every so many epochs
  // (about ten times a second), and the status line at most four times a
  // second. Output is flushed at each look at the clock, so that a reader
  // of a pipe sees the progress lines and a closed one is noticed.
  bool carry_on(int epochs_done) override;
  bool wants_every_error() const override;
  void measured(int epochs_done, float error, const LearningParameters& after) override;

  // Ctrl-C came while training ran: it ended training, or came during the
  // last epoch.
  bool interrupted() const;

 private:
  using Clock = std::chrono::steady_clock;
  void look(int epochs_done);

  Console& console_;
  int epochs_to_run_;
  TrainingTrace* trace_;
  std::optional<float> error_;  // the last measured
  bool installed_ = false;
  bool interrupted_ = false;
  int next_look_ = 0;
  Clock::time_point start_{};
  Clock::time_point last_shown_{};
};
