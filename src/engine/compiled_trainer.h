// The compiled training engine: the network copied into its compiled form
// (compiled_form.h) and trained over blocks of pairs, giving the same bits
// as the record engine (record_trainer.h). Only the front
// (training_engine.h) uses it; the terms are explained there.
//
// compile_trainer answers null for anything it cannot prove identical:
// edges that do not run from an earlier layer to a later one, edges present
// in one list but not the other, training vectors that do not match their layers,
// an empty layer or a network of one layer, values that are not numbers; and
// for a form that would dwarf the records or finds no memory.
//
// Equality with NaN. Every operation here is the one the records see, in
// the same order for every running sum; only which NaN comes out of an
// operation on two NaNs depends on how the compiler ordered the operands.
// So the trainer declines (run_epoch false, an error empty) the moment a
// NaN turns up in an epoch's accumulators or in an error, with nothing
// changed; the front then writes back and carries on with the records.
//
// The protocol, asserted in debug builds. The trainer is in one of three
// stages:
//   between epochs  the weights as they stand, nothing run ahead (after
//                   compiling, and after every call but the two below);
//   passes ahead    after compute_error_with_passes_ahead gave an error:
//                   the next epoch's passes are done and held;
//   written back    after write_back: the trainer may only be destroyed.
// clear_accumulators_and_adapt, compute_error and
// compute_error_with_passes_ahead need the stage between epochs; run_epoch
// takes either of the first two (going on from the passes ahead) and ends
// between epochs whatever it answers; discard_passes_ahead ends between
// epochs; write_back takes either of the first two and discards the passes
// ahead itself.
#pragma once

#include <memory>
#include <optional>

#include "engine/engine_options.h"
#include "network/learning_parameters.h"
#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"

class CompiledTrainer {
 public:
  struct Form;
  explicit CompiledTrainer(std::unique_ptr<Form> form);
  ~CompiledTrainer();
  CompiledTrainer(const CompiledTrainer&) = delete;
  CompiledTrainer& operator=(const CompiledTrainer&) = delete;

  // As clear_accumulators_and_adapt on the records.
  void clear_accumulators_and_adapt(LearningParameters& parameters, float& previous_dot_product);

  // Accumulate over every pair (unless the passes ahead did), update, adapt.
  // False when eta or alpha is not a number or a NaN turned up in the
  // accumulators: weights, their history and the parameters are as before,
  // and the front writes back and runs this epoch on the records, which
  // sets every activation and delta anew.
  bool run_epoch(LearningParameters& parameters, float& previous_dot_product);

  // The error measure; empty when it, or an activation it leaves behind, is
  // not a number (the front writes back and measures on the records).
  std::optional<float> compute_error();

  // The same error, measured on the passes of the next epoch, which uses
  // the same weights: they are done now and run_epoch goes on from them.
  // Empty as compute_error, with the passes dropped.
  std::optional<float> compute_error_with_passes_ahead();

  // Drops the passes ahead, if any, leaving what compute_error would have.
  void discard_passes_ahead();

  // Every field the record engine would have changed since compiling, into
  // the records: weights and their history, thresholds, the accumulators,
  // and the activations and deltas of the last pair presented. The passes
  // ahead, if any, are discarded first.
  void write_back();

 private:
  std::unique_ptr<Form> form_;
};

std::unique_ptr<CompiledTrainer> compile_trainer(const Network& network, const TrainingSet& set,
                                                 const TransferSettings& settings,
                                                 const EngineOptions& options = {});
