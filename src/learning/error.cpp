// The error measure over the training set.
#include "learning/error.h"

#include <cmath>
#include <optional>

#include "engine/compiled_trainer.h"
#include "network/rounding.h"
#include "network/transfer.h"

void present_inputs(const Network& network, const std::vector<float>& inputs) {
  if (network.first_layer == nullptr) return;
  Node* node = network.first_layer->first_node;
  for (std::size_t i = 0; node != nullptr && i < inputs.size(); ++i, node = node->next) {
    node->activation = inputs[i];
  }
}

float compute_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options) {
  if (auto compiled = compile_trainer(network, set, settings, options)) {
    const std::optional<float> error = compiled->compute_error();
    // write_back runs before the result is checked, so the records take the compiled form's values
    // even when no error comes back and the measure is then repeated on the records.
    compiled->write_back();
    if (error) return *error;
  }
  return compute_error_on_records(network, set, settings);
}

float compute_error_on_records(const Network& network, const TrainingSet& set,
                               const TransferSettings& settings) {
  float sum = 0.0f;
  const Layer* output = last_layer(network);
  // A network with no last layer measures 0.
  if (output == nullptr) return sum;
  for (const TrainingPair& pair : set) {
    present_inputs(network, pair.inputs);
    forward_pass(network, settings);
    const Node* node = output->first_node;
    for (std::size_t k = 0; node != nullptr && k < pair.targets.size(); ++k, node = node->next) {
      // Each difference is taken in double and each square and partial sum rounded back to float.
      // For differences 0.5 and 0.25 the squares are 0.25 and 0.0625, the sum 0.3125, and the
      // result 0.15625.
      const double difference = double{pair.targets[k]} - double{node->activation};
      const float square = round_to_stored(std::pow(difference, 2.0));
      sum = round_to_stored(double{sum} + double{square});
    }
  }
  return round_to_stored(double{sum} / 2.0);
}

float compute_error_keeping_activations(Network& network, const TrainingSet& set,
                                        const TransferSettings& settings) {
  std::vector<float> activations;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      activations.push_back(node->activation);
    }
  }
  const float error = compute_error_on_records(network, set, settings);
  auto kept = activations.begin();
  for (Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) node->activation = *kept++;
  }
  return error;
}
