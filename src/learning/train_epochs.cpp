// Running epochs and reporting on them.
#include "learning/train_epochs.h"

#include "learning/backprop.h"
#include "learning/error.h"
#include "text/dialogue.h"

namespace {

LearningParameters parameters_of(const SimulatorState& state) {
  return {state.eta, state.alpha, state.eta_bound, state.eta_increase_rate};
}

float error_of(const SimulatorState& state) {
  return compute_error(state.network, state.training_set, state.amplitude, state.symmetric);
}

}  // namespace

std::string progress_line(int epoch, float eta, float error) {
  return printf_string("%12d   eta: %6.3f  error: %-15.9f\n", epoch, double{eta}, double{error});
}

int convergence_column(float error) {
  const double scaled = double{error} * 79.0;
  // Written so that a NaN takes the last branch; never converted to int.
  if (scaled >= 0.0 && scaled < 79.0) return static_cast<int>(scaled);
  if (scaled < 0.0) return 0;
  return 79;
}

bool show_convergence_bar(SimulatorState& state, Console& console, float& previous_error) {
  const float error = error_of(state);
  print_spaces(console, convergence_column(error));
  console.write(error < previous_error ? "<\n" : ">\n");
  if (error < state.target_error) return false;
  previous_error = error;
  return true;
}

std::int16_t train_epochs(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                          std::int16_t converge, EpochWatch* watch) {
  float previous_dot_product = 0.0f;
  float previous_error = 100.0f;
  std::int16_t epoch = 0;
  bool go_on = true;
  LearningParameters parameters = parameters_of(state);
  adapt_learning_rate(state.network, parameters, previous_dot_product);
  state.eta = parameters.eta;
  state.alpha = parameters.alpha;
  while (epoch < epochs_to_run && go_on && (watch == nullptr || watch->carry_on(epoch))) {
    run_epoch(state.network, state.training_set, state.amplitude, state.symmetric, parameters,
              previous_dot_product);
    state.eta = parameters.eta;
    state.alpha = parameters.alpha;
    ++epoch;
    if (epoch % kReportEvery != 0) continue;
    if (converge != 0) {
      go_on = show_convergence_bar(state, console, previous_error);
    } else {
      console.write(progress_line(epoch, state.eta, error_of(state)));
    }
  }
  return epoch;
}
