// The engines' front: the choice, the hand-over and the order of calls.
#include "engine/training_engine.h"

#include <cassert>

#include "engine/compiled_trainer.h"
#include "network/error_measure.h"

// compile_trainer may give null, and then the records do all the work from the start.
TrainingEngine::TrainingEngine(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                               const EngineOptions& options)
    : records_(network, set, settings), compiled_(compile_trainer(network, set, settings, options)) {}

TrainingEngine::~TrainingEngine() {
  // Finishing here leaves the records complete even when the caller never calls finish.
  if (stage_ != Stage::finished) finish();
}

void TrainingEngine::begin(LearningParameters& parameters) {
  assert(stage_ == Stage::built);
  stage_ = Stage::training;
  // Any cached error belongs to weights about to change.
  error_.reset();
  passes_ahead_ = false;
  if (compiled_) {
    compiled_->clear_accumulators_and_adapt(parameters, previous_dot_product_);
  } else {
    records_.clear_accumulators_and_adapt(parameters, previous_dot_product_);
  }
}

void TrainingEngine::run_epoch(LearningParameters& parameters) {
  assert(stage_ == Stage::training);
  error_.reset();
  passes_ahead_ = false;
  // A compiled epoch declined leaves nothing changed and no passes ahead.
  if (compiled_ && compiled_->run_epoch(parameters, previous_dot_product_)) return;
  // The records continue from the written-back state, so the epoch runs there as the compiled
  // engine would have run it.
  hand_over();
  records_.run_epoch(parameters, previous_dot_product_);
}

float TrainingEngine::error(bool another_epoch_follows) {
  assert(stage_ != Stage::finished);
  assert(stage_ == Stage::training || !another_epoch_follows);
  if (error_) {
    // Measured already: the passes ahead go if no epoch follows after all.
    if (passes_ahead_ && !another_epoch_follows) discard_passes_ahead();
    return *error_;
  }
  if (compiled_) {
    error_ = another_epoch_follows ? compiled_->compute_error_with_passes_ahead() : compiled_->compute_error();
    // An empty result means the compiled engine declined, so it hands over and the records measure
    // the same error.
    if (error_) {
      passes_ahead_ = another_epoch_follows;
      return *error_;
    }
    hand_over();
  }
  error_ = another_epoch_follows ? records_.compute_error_with_passes_ahead() : records_.compute_error();
  // Read from the records rather than from another_epoch_follows, because a one-layer network is
  // measured plainly and keeps no passes ahead.
  passes_ahead_ = records_.passes_ahead();
  return *error_;
}

void TrainingEngine::finish() {
  assert(stage_ != Stage::finished);
  // Hand-over first: write_back discards the compiled engine's passes ahead, so only the records'
  // own can remain to discard.
  hand_over();
  records_.discard_passes_ahead();
  passes_ahead_ = false;
  stage_ = Stage::finished;
}

float TrainingEngine::finish_with_error() {
  finish();
  // After finish the records are complete, so the error is measured on them directly.
  return compute_error_keeping_activations(records_.network(), records_.set(), records_.settings());
}

void TrainingEngine::discard_passes_ahead() {
  if (compiled_) {
    compiled_->discard_passes_ahead();
  } else {
    records_.discard_passes_ahead();
  }
  passes_ahead_ = false;
}

// write_back discards the compiled engine's passes ahead itself; the records
// have none while it runs.
void TrainingEngine::hand_over() {
  if (!compiled_) return;
  assert(!records_.passes_ahead());
  compiled_->write_back();
  compiled_.reset();
}

// error(false) comes before begin, which the protocol allows, and finish writes the activations
// back into the records.
float measure_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options) {
  TrainingEngine engine(network, set, settings, options);
  const float error = engine.error(false);
  engine.finish();
  return error;
}
