// The record engine and its passes ahead.
#include "engine/record_trainer.h"

#include <cassert>

#include "network/backprop.h"
#include "network/error_measure.h"

namespace {

#ifndef NDEBUG
// Debug check of the precondition for passes ahead. The walk stops before the first layer, which
// has no previous layer and so no accumulators.
bool accumulators_clear(const Network& network) {
  for (const Layer* layer = last_layer(network); layer != nullptr && layer->previous != nullptr;
       layer = layer->previous) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      if (node->threshold_gradient != 0.0f) return false;
      for (const Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        if (edge->gradient != 0.0f) return false;
      }
    }
  }
  return true;
}
#endif

}  // namespace

RecordTrainer::RecordTrainer(const Network& network, const TrainingSet& set, const TransferSettings& settings)
    : network_(network), set_(set), settings_(settings) {}

void RecordTrainer::clear_accumulators_and_adapt(LearningParameters& parameters, float& previous_dot_product) {
  assert(!passes_ahead_);
  ::clear_accumulators_and_adapt(network_, parameters, previous_dot_product);
}

void RecordTrainer::run_epoch(LearningParameters& parameters, float& previous_dot_product) {
  // The passes ahead already accumulated this epoch; accumulating again would add every pair
  // twice.
  if (!passes_ahead_) accumulate_epoch(network_, set_, settings_);
  passes_ahead_ = false;
  update_weights(network_, parameters.eta, parameters.alpha);
  ::clear_accumulators_and_adapt(network_, parameters, previous_dot_product);
}

float RecordTrainer::compute_error() {
  assert(!passes_ahead_);
  return compute_error_on_records(network_, set_, settings_);
}

float RecordTrainer::compute_error_with_passes_ahead() {
  assert(!passes_ahead_);
  const Layer* output = last_layer(network_);
  // With no layer, or only one, the plain measure runs and passes_ahead_ stays false.
  if (output == nullptr || output == network_.first_layer) return compute_error();
  assert(accumulators_clear(network_));
  // Saved in the order of the layer-by-layer walk so that discard_passes_ahead can restore them by
  // the same walk.
  deltas_before_.clear();
  for (const Layer* layer = network_.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      deltas_before_.push_back(node->delta);
    }
  }
  passes_ahead_ = true;
  // Accumulates the gradients exactly as the next epoch's passes would, summing the squared errors
  // on the way.
  return accumulate_epoch_measuring_error(network_, set_, settings_);
}

void RecordTrainer::discard_passes_ahead() {
  if (!passes_ahead_) return;
  passes_ahead_ = false;
  // Clearing undoes the accumulation; the deltas are then restored one by one in saving order, so
  // the walk must match the one that saved them.
  clear_accumulators(network_);
  std::size_t i = 0;
  for (const Layer* layer = network_.first_layer; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) node->delta = deltas_before_[i++];
  }
  assert(i == deltas_before_.size());
}
