// Running epochs and reporting on them.
#include "learning/train_epochs.h"

#include <optional>

#include "engine/training_engine.h"
#include "text/dialogue.h"

std::string progress_line(int epoch, float eta, float error) {
  return printf_string("%12d   eta: %6.3f  error: %-15.9f\n", epoch, double{eta}, double{error});
}

int convergence_column(float error) {
  // Error 0.5 scales to 39.5 and sits at column 39. Error 1.2 scales to 94.8 and is held at 79. A
  // negative error sits at 0.
  const double scaled = double{error} * 79.0;
  // Written so that a NaN takes the last branch; never converted to int.
  if (scaled >= 0.0 && scaled < 79.0) return static_cast<int>(scaled);
  if (scaled < 0.0) return 0;
  return 79;
}

bool show_convergence_bar(const SimulatorState& state, Console& console, float& previous_error,
                          float error) {
  print_spaces(console, convergence_column(error));
  // An error equal to previous_error counts as not falling and shows ">".
  console.write(error < previous_error ? "<\n" : ">\n");
  if (error < state.target_error) return false;
  // previous_error moves only when training goes on.
  previous_error = error;
  return true;
}

std::int16_t train_epochs(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                          std::int16_t converge, const EngineOptions& options, EpochWatch* watch) {
  TrainingEngine engine(state.network, state.training_set, state.transfer, options);
  // Starting at 100 lets a first measured error below 100 show "<".
  float previous_error = 100.0f;
  std::int16_t epoch = 0;
  const bool every_error = watch != nullptr && watch->wants_every_error();
  // eta and alpha in the state are the ones training adapts.
  engine.begin(state.learning);
  // With no epochs to run, no epoch runs and the watch is never asked. Otherwise carry_on(0) is
  // asked once before the first epoch, so a watch can start its clock there.
  bool go_on = epochs_to_run > 0 && (watch == nullptr || watch->carry_on(0));
  while (go_on) {
    engine.run_epoch(state.learning);
    ++epoch;
    const bool another_may_follow = epoch < epochs_to_run;
    std::optional<float> error;
    if (epoch % kReportEvery == 0) {
      // Measured every 20th epoch, telling the engine whether another epoch may follow.
      error = engine.error(another_may_follow);
      if (converge != 0) {
        go_on = show_convergence_bar(state, console, previous_error, *error);
      } else {
        console.write(progress_line(epoch, state.learning.eta, *error));
      }
    }
    go_on = go_on && another_may_follow && (watch == nullptr || watch->carry_on(epoch));
    // Only when the report did not already measure this epoch, so the watch gets at most one error
    // per epoch.
    if (!error && every_error) {
      error = go_on ? engine.error(true) : engine.finish_with_error();
    }
    if (error && watch != nullptr) watch->measured(epoch, *error, state.learning);
  }
  // finish_with_error may already have finished the engine after the last epoch.
  if (!engine.finished()) engine.finish();
  return epoch;
}
