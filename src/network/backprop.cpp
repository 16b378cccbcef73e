// Batch back-propagation with momentum and an adaptive learning rate.
#include "network/backprop.h"

#include "network/error_measure.h"
#include "network/rounding.h"
#include "network/transfer.h"

namespace {

// delta * source activation into each incoming edge's gradient, delta into
// the node's threshold_gradient.
void accumulate_gradients(Node* node) {
  // Both sums are rounded to single precision after every addition, so a gradient depends on the
  // order in which the pairs are presented, not only on their values.
  node->threshold_gradient = round_to_stored(double{node->threshold_gradient} + double{node->delta});
  for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
    edge->gradient =
        round_to_stored(double{edge->gradient} + double{node->delta} * double{edge->source->activation});
  }
}

}  // namespace

void present_targets(const Network& network, const std::vector<float>& targets) {
  const Layer* output = last_layer(network);
  if (output == nullptr) return;
  Node* node = output->first_node;
  for (std::size_t k = 0; node != nullptr && k < targets.size(); ++k, node = node->next) {
    // Until backpropagate_pattern overwrites them, these deltas hold targets; an output node past
    // the end of targets keeps its old delta, and the next step reads that delta as its target.
    node->delta = targets[k];
  }
}

void backpropagate_pattern(const Network& network, float amplitude) {
  const Layer* output = last_layer(network);
  if (output == nullptr) return;
  // The last layer, even when it is also the first.
  for (Node* node = output->first_node; node != nullptr; node = node->next) {
    // Here delta still holds the target that present_targets put there, and the next line replaces
    // it; for example, target 1.0 and activation 0.8 give a difference of 0.2, which is then
    // multiplied by the slope at 0.8.
    const double difference = double{node->delta} - double{node->activation};
    node->delta = round_to_stored(difference * double{transfer_slope(node->activation, amplitude)});
    accumulate_gradients(node);
  }
  // Layers strictly between the first and the last, backwards.
  for (const Layer* layer = output->previous; layer != nullptr && layer->previous != nullptr;
       layer = layer->previous) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      float sum = 0.0f;
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        // Edges are summed in outgoing-list order with a rounding after each one, so the order of
        // that list decides the last bits of the sum.
        sum = round_to_stored(double{sum} + double{edge->weight} * double{edge->target->delta});
      }
      node->delta = round_to_stored(double{sum} * double{transfer_slope(node->activation, amplitude)});
      accumulate_gradients(node);
    }
  }
}

void update_weights(const Network& network, float eta, float alpha) {
  for (const Layer* layer = last_layer(network); layer != nullptr && layer->previous != nullptr;
       layer = layer->previous) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        // The momentum term is the step applied in the previous epoch, read as weight -
        // previous_weight. For example, with eta 0.1, gradient 0.5, alpha 0.9, weight 1.0 and
        // previous_weight 0.8, step = 0.05 + 0.18 = 0.23 and the weight becomes 1.23.
        const float step =
            round_to_stored(double{eta} * double{edge->gradient} +
                            double{alpha} * (double{edge->weight} - double{edge->previous_weight}));
        // change and previous_change feed the dot product that clear_accumulators_and_adapt
        // measures, so it must run after this function.
        edge->previous_change = edge->change;
        edge->change = step;
        // previous_weight is saved before weight moves, so the next epoch's momentum term sees
        // exactly this step.
        edge->previous_weight = edge->weight;
        edge->weight = round_to_stored(double{edge->weight} + double{step});
      }
      node->threshold = round_to_stored(double{node->threshold} + double{eta} * double{node->threshold_gradient});
    }
  }
}

void clear_accumulators(const Network& network) {
  for (const Layer* layer = last_layer(network); layer != nullptr && layer->previous != nullptr;
       layer = layer->previous) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      node->threshold_gradient = 0.0f;
      for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) edge->gradient = 0.0f;
    }
  }
}

void clear_accumulators_and_adapt(const Network& network, LearningParameters& parameters,
                                  float& previous_dot_product) {
  float dot = 0.0f;
  for (const Layer* layer = last_layer(network); layer != nullptr && layer->previous != nullptr;
       layer = layer->previous) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      node->threshold_gradient = 0.0f;
      for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        edge->gradient = 0.0f;
        // The dot product is positive when this epoch's steps mostly keep the direction of the
        // last ones. It reads the changes that update_weights has just shifted, so it must be
        // called after it in the same epoch.
        dot = round_to_stored(double{dot} + double{edge->change} * double{edge->previous_change});
      }
    }
  }
  adapt_to_dot_product(dot, parameters, previous_dot_product);
}

void accumulate_epoch(const Network& network, const TrainingSet& set, const TransferSettings& settings) {
  // Each pair overwrites the inputs, activations and deltas, but gradients keep adding up across
  // pairs, since nothing clears them before update_weights runs.
  for (const TrainingPair& pair : set) {
    present_inputs(network, pair.inputs);
    forward_pass(network, settings);
    present_targets(network, pair.targets);
    backpropagate_pattern(network, settings.amplitude);
  }
}

float accumulate_epoch_measuring_error(const Network& network, const TrainingSet& set,
                                       const TransferSettings& settings) {
  float sum = 0.0f;
  for (const TrainingPair& pair : set) {
    present_inputs(network, pair.inputs);
    forward_pass(network, settings);
    // The error is taken from the activations of the forward pass, before any update of the epoch,
    // so it measures the weights the epoch started with.
    add_squared_errors(network, pair.targets, sum);
    present_targets(network, pair.targets);
    backpropagate_pattern(network, settings.amplitude);
  }
  return half_of(sum);
}

void run_epoch(const Network& network, const TrainingSet& set, const TransferSettings& settings,
               LearningParameters& parameters, float& previous_dot_product) {
  // The order matters: update_weights reads the summed gradients, and only afterwards are they
  // zeroed and eta and alpha adapted for the next call.
  accumulate_epoch(network, set, settings);
  update_weights(network, parameters.eta, parameters.alpha);
  clear_accumulators_and_adapt(network, parameters, previous_dot_product);
}
