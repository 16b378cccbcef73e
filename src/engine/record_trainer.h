// The record engine: training and the error measure walking the linked
// records (network/backprop.h, network/error_measure.h), with the same
// protocol as the compiled engine, passes ahead included. Only the front
// (training_engine.h) uses it.
#pragma once

#include <vector>

#include "network/learning_parameters.h"
#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"

class RecordTrainer {
 public:
  RecordTrainer(const Network& network, const TrainingSet& set, const TransferSettings& settings);

  // As network/backprop.h. No passes ahead may be pending.
  void clear_accumulators_and_adapt(LearningParameters& parameters, float& previous_dot_product);

  // One epoch: accumulate (unless the passes ahead did), update, adapt.
  void run_epoch(LearningParameters& parameters, float& previous_dot_product);

  // compute_error_on_records. No passes ahead may be pending.
  float compute_error();

  // The same error, measured on the passes of the next epoch, which are run
  // now and kept: run_epoch goes on from them. Only with the accumulators
  // clear, as clear_accumulators_and_adapt leaves them. A network of one
  // layer is measured plainly: its passes would add to accumulators that
  // nothing clears.
  float compute_error_with_passes_ahead();

  // Undoes the passes ahead, if any, to what compute_error would have left:
  // the accumulators cleared, every node's delta as before them, the
  // activations those of the last pair at the weights as they stand.
  void discard_passes_ahead();

  bool passes_ahead() const { return passes_ahead_; }

  const Network& network() const { return network_; }
  const TrainingSet& set() const { return set_; }
  const TransferSettings& settings() const { return settings_; }

 private:
  const Network& network_;
  const TrainingSet& set_;
  TransferSettings settings_;
  bool passes_ahead_ = false;
  std::vector<float> deltas_before_;  // every node's delta, layer by layer, before the passes ahead
};
