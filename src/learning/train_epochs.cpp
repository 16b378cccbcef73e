// Running epochs and reporting on them.
#include "learning/train_epochs.h"

#include <memory>
#include <optional>

#include "engine/compiled_trainer.h"
#include "learning/backprop.h"
#include "learning/error.h"
#include "text/dialogue.h"

namespace {

// The engine of one training run: the compiled one, compiled once, while it
// can vouch for its bits; the records from the first epoch or error it
// cannot, after it has written back what it had done.
class EpochEngine {
 public:
  EpochEngine(SimulatorState& state, const EngineOptions& options)
      : state_(state),
        compiled_(compile_trainer(state.network, state.training_set, state.transfer,
                                  options)) {}

  void adapt(LearningParameters& parameters, float& previous_dot_product) {
    if (compiled_) {
      compiled_->adapt_learning_rate(parameters, previous_dot_product);
    } else {
      adapt_learning_rate(state_.network, parameters, previous_dot_product);
    }
  }

  void epoch(LearningParameters& parameters, float& previous_dot_product) {
    if (compiled_ && compiled_->run_epoch(parameters, previous_dot_product)) return;
    hand_over();
    run_epoch(state_.network, state_.training_set, state_.transfer, parameters,
              previous_dot_product);
  }

  // With another epoch to come, the compiled engine measures the error on
  // that epoch's passes, done now.
  float error(bool epoch_follows) {
    if (compiled_) {
      const std::optional<float> error =
          epoch_follows ? compiled_->compute_error_with_passes_ahead() : compiled_->compute_error();
      if (error) return *error;
      hand_over();
    }
    return compute_error_on_records(state_.network, state_.training_set, state_.transfer);
  }

  // Everything into the records; the engine is not used afterwards.
  void finish() { hand_over(); }

 private:
  void hand_over() {
    if (!compiled_) return;
    compiled_->discard_passes_ahead();
    compiled_->write_back();
    compiled_.reset();
  }

  SimulatorState& state_;
  std::unique_ptr<CompiledTrainer> compiled_;
};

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
  return show_convergence_bar(
      state, console, previous_error,
      compute_error_on_records(state.network, state.training_set, state.transfer));
}

bool show_convergence_bar(const SimulatorState& state, Console& console, float& previous_error,
                          float error) {
  print_spaces(console, convergence_column(error));
  console.write(error < previous_error ? "<\n" : ">\n");
  if (error < state.target_error) return false;
  previous_error = error;
  return true;
}

std::int16_t train_epochs(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                          std::int16_t converge, const EngineOptions& options, EpochWatch* watch) {
  EpochEngine engine(state, options);
  float previous_dot_product = 0.0f;
  float previous_error = 100.0f;
  std::int16_t epoch = 0;
  const bool every_error = watch != nullptr && watch->wants_every_error();
  // eta and alpha in the state are the ones training adapts.
  engine.adapt(state.learning, previous_dot_product);
  bool go_on = epochs_to_run > 0 && (watch == nullptr || watch->carry_on(0));
  while (go_on) {
    engine.epoch(state.learning, previous_dot_product);
    ++epoch;
    const bool another_may_follow = epoch < epochs_to_run;
    std::optional<float> error;
    if (epoch % kReportEvery == 0) {
      error = engine.error(another_may_follow);
      if (converge != 0) {
        go_on = show_convergence_bar(state, console, previous_error, *error);
      } else {
        console.write(progress_line(epoch, state.learning.eta, *error));
      }
    }
    go_on = go_on && another_may_follow && (watch == nullptr || watch->carry_on(epoch));
    if (!error && every_error) {
      if (go_on) {
        error = engine.error(true);
      } else {
        engine.finish();
        error = compute_error_keeping_activations(state.network, state.training_set, state.transfer);
      }
    }
    if (error && watch != nullptr) watch->measured(epoch, *error, state.learning);
  }
  engine.finish();
  return epoch;
}
