// src/engine, under the command folders: the fast training engine that
// learning runs when it can vouch for the bits. It stands on network only.
//
// The compiled training engine: the network copied into flat per-layer
// arrays and trained over blocks of pairs, giving the same bits as the
// record-walking engine of network/backprop.h.
//
// compile_trainer answers null for anything it cannot prove identical:
// edges that do not run from one layer to the next, edges present in one
// list but not the other, training vectors that do not match their layers,
// an empty layer or a network of one layer, values that are not numbers.
//
// Equality with NaN. Every operation here is the one the records see, in
// the same order for every running sum; only which NaN comes out of an
// operation on two NaNs depends on how the compiler ordered the operands.
// So the trainer declines (run_epoch false, compute_error empty) the moment
// a NaN turns up in an epoch's accumulators or in an error, with nothing
// changed; the caller writes back and carries on with the record engine.
#pragma once

#include <cstdint>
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

  // Accumulate over every pair, update, adapt. False when eta or alpha is
  // not a number or a NaN turned up in the accumulators: weights, their
  // history and the parameters are as before, and the caller writes back
  // and runs this epoch on the records, which sets every activation and
  // delta anew.
  bool run_epoch(LearningParameters& parameters, float& previous_dot_product);

  // The error measure; empty when it, or an activation it leaves behind, is
  // not a number (the caller writes back and measures on the records).
  std::optional<float> compute_error();

  // The same error, measured on the passes of the next epoch, which uses
  // the same weights: they are done now and run_epoch goes on from them
  // (the progress line comes between two epochs for the price of none).
  // discard_passes_ahead drops them when no epoch follows, and must come
  // before write_back then.
  std::optional<float> compute_error_with_passes_ahead();
  void discard_passes_ahead();

  // Every field the record engine would have changed since compiling, into
  // the records: weights and their history, thresholds, the accumulators,
  // and the activations and deltas of the last pair presented.
  void write_back();

  int threads() const;

 private:
  std::unique_ptr<Form> form_;
};

std::unique_ptr<CompiledTrainer> compile_trainer(const Network& network, const TrainingSet& set,
                                                 const TransferSettings& settings,
                                                 const EngineOptions& options = {});
