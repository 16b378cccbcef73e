// Transfer function, slope and forward pass.
#include "network/transfer.h"

#include "network/exponential.h"
#include "network/rounding.h"

float transfer(float x, float amplitude, std::int16_t symmetric) {
  const double m = amplitude;
  const float t = round_to_stored(-(double{x} / m));
  const float d = round_to_stored(exponential(double{t}) + 1.0);
  // At x = 0 and M = 1, d = 2 and y = 0.5; the symmetric shift turns that into 0, so the output is
  // 0.
  float y = round_to_stored(1.0 / double{d});
  if (symmetric != 0) y = round_to_stored(double{y} - 0.5);
  return round_to_stored(m * double{y});
}

// Takes the node's output, not its sum: y = 0.5 with M = 1 gives 0.5 * 0.5 = 0.25.
float transfer_slope(float y, float amplitude) {
  const double ratio = double{y} / double{amplitude};
  return round_to_stored(ratio * (1.0 - ratio));
}

void forward_pass(const Network& network, const TransferSettings& settings) {
  if (network.first_layer == nullptr) return;
  // The first layer is skipped because its activations are the inputs that the callers set.
  for (const Layer* layer = network.first_layer->next; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      float sum = 0.0f;
      for (const Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        sum = round_to_stored(double{edge->weight} * double{edge->source->activation} + double{sum});
      }
      // The threshold is added once, after every edge has been summed.
      sum = round_to_stored(double{sum} + double{node->threshold});
      node->activation = transfer(sum, settings.amplitude, settings.symmetric);
    }
  }
}
