// The compiled trainer's protocol over its form (compiled_trainer.h).
#include "engine/compiled_trainer.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "engine/compiled_form.h"

CompiledTrainer::CompiledTrainer(std::unique_ptr<Form> form) : form_(std::move(form)) {}
CompiledTrainer::~CompiledTrainer() = default;

// The dot product is read before the gradients are cleared and only then handed to
// adapt_to_dot_product, so clearing first would adapt on emptied accumulators.
void CompiledTrainer::clear_accumulators_and_adapt(LearningParameters& parameters, float& previous_dot_product) {
  Form& f = *form_;
  assert(f.stage == Form::Stage::between_epochs);
  const float dot = f.dot_of_changes();
  f.clear_gradients();
  f.edges_unwritten = true;
  adapt_to_dot_product(dot, parameters, previous_dot_product);
}

bool CompiledTrainer::run_epoch(LearningParameters& parameters, float& previous_dot_product) {
  Form& f = *form_;
  assert(f.stage != Form::Stage::written_back);
  // With eta or alpha not a number, any passes ahead are dropped so the call still ends between
  // epochs, with no weight touched.
  if (std::isnan(parameters.eta) || std::isnan(parameters.alpha)) {
    discard_passes_ahead();
    return false;
  }
  if (f.stage != Form::Stage::passes_ahead) f.passes(nullptr);
  f.stage = Form::Stage::between_epochs;
  f.last_in_workspace = true;
  // The stage is already between epochs here, so a false answer keeps the protocol; clearing the
  // gradients leaves nothing of the failed epoch behind.
  if (f.gradients_hold_nan.load(std::memory_order_relaxed)) {
    f.clear_gradients();
    return false;
  }
  f.activations_unwritten = true;
  f.deltas_unwritten = true;
  f.update_and_adapt(parameters, previous_dot_product);
  return true;
}

std::optional<float> CompiledTrainer::compute_error() {
  Form& f = *form_;
  assert(f.stage == Form::Stage::between_epochs);
  return f.error_of(f.forward_passes());
}

std::optional<float> CompiledTrainer::compute_error_with_passes_ahead() {
  Form& f = *form_;
  assert(f.stage == Form::Stage::between_epochs);
  // The deltas the records hold after the error are this epoch's: keep them
  // before the passes ahead replace them in the workspace.
  if (f.last_in_workspace) f.keep_last(true);
  // Cleared so a second call before run_epoch does not keep again.
  f.last_in_workspace = false;
  float sum = 0.0f;
  f.passes(&sum);
  f.stage = Form::Stage::passes_ahead;
  const std::optional<float> error = f.error_of(sum);
  // An empty error drops the passes just run, returning the stage to between epochs.
  if (!error) discard_passes_ahead();
  return error;
}

void CompiledTrainer::discard_passes_ahead() {
  Form& f = *form_;
  assert(f.stage != Form::Stage::written_back);
  // Between epochs there is nothing held, so the gradients stay as they are.
  if (f.stage != Form::Stage::passes_ahead) return;
  f.stage = Form::Stage::between_epochs;
  f.clear_gradients();
}
