// The error measure over the training set, on the records.
#include "network/error_measure.h"

#include <cmath>

#include "network/rounding.h"

void present_inputs(const Network& network, const std::vector<float>& inputs) {
  // With no first layer the call does nothing.
  if (network.first_layer == nullptr) return;
  Node* node = network.first_layer->first_node;
  for (std::size_t i = 0; node != nullptr && i < inputs.size(); ++i, node = node->next) {
    node->activation = inputs[i];
  }
}

void add_squared_errors(const Network& network, const std::vector<float>& targets, float& sum) {
  const Layer* output = last_layer(network);
  if (output == nullptr) return;
  const Node* node = output->first_node;
  for (std::size_t k = 0; node != nullptr && k < targets.size(); ++k, node = node->next) {
    const double difference = double{targets[k]} - double{node->activation};
    const float square = round_to_stored(difference * difference);  // what pow(d, 2.0) is compiled to
    // The sum is rounded after every square, so the total follows pair order and then node order.
    sum = round_to_stored(double{sum} + double{square});
  }
}

float half_of(float sum) { return round_to_stored(double{sum} / 2.0); }

float compute_error_on_records(const Network& network, const TrainingSet& set,
                               const TransferSettings& settings) {
  float sum = 0.0f;
  // A network with no layers gives 0 without propagating anything, and an empty set gives
  // half_of(0), which is also 0.
  if (last_layer(network) == nullptr) return sum;
  for (const TrainingPair& pair : set) {
    present_inputs(network, pair.inputs);
    forward_pass(network, settings);
    add_squared_errors(network, pair.targets, sum);
  }
  return half_of(sum);
}

float compute_error_keeping_activations(const Network& network, const TrainingSet& set,
                                        const TransferSettings& settings) {
  // Activations are saved layer by layer and node by node, and the identical walk below writes
  // them back; the measure adds no nodes, so the saved values and the nodes line up one to one.
  std::vector<float> activations;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      activations.push_back(node->activation);
    }
  }
  const float error = compute_error_on_records(network, set, settings);
  auto kept = activations.begin();
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) node->activation = *kept++;
  }
  return error;
}
