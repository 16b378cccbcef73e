/*
 * Trains the array copy as the simulator does, rounding each double-precision step to float with
 * f. The constructor lays the flat weight list out by layer. error runs the forward pass and
 * leaves the activations in place. epoch reuses that pass for each pair, sums gradients over the
 * whole set and then updates. Only dot_product, which adapt also calls, clears the sums, so one of
 * them must run between epochs.
 */
#include "support/reference_training.h"

#include <cmath>
#include <stdexcept>

#include "network/transfer.h"
#include "support/network_builder.h"

namespace {

float f(double x) { return static_cast<float>(x); }

template <class T>
std::vector<std::vector<T>> grid(std::size_t rows, std::size_t columns) {
  return std::vector<std::vector<T>>(rows, std::vector<T>(columns));
}

}  // namespace

// Thresholds start at zero, and the last layer gets no weight matrix. weights.at throws
// std::out_of_range on a short list; extra values are ignored.
ReferenceNet::ReferenceNet(std::vector<int> layer_sizes, const std::vector<float>& weights)
    : sizes(std::move(layer_sizes)) {
  const std::size_t layers = sizes.size();
  std::size_t next = 0;
  for (std::size_t l = 0; l < layers; ++l) {
    const auto n = static_cast<std::size_t>(sizes[l]);
    threshold.emplace_back(n);
    threshold_gradient.emplace_back(n);
    activation.emplace_back(n);
    delta.emplace_back(n);
    if (l + 1 == layers) break;
    const auto m = static_cast<std::size_t>(sizes[l + 1]);
    weight.push_back(grid<float>(n, m));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < m; ++j) weight[l][i][j] = weights.at(next++);
    }
  }
  // Equal weights make the first epoch's momentum term zero; the other arrays take weight's shape
  // and are then zeroed.
  previous_weight = weight;
  change = previous_change = gradient = weight;
  // clang-format off
  for (auto& layer : change) for (auto& row : layer) for (float& x : row) x = 0.0f;
  // clang-format on
  previous_change = gradient = change;
}

float ReferenceNet::error(const TrainingSet& set) {
  float sum = 0.0f;
  const std::size_t last = sizes.size() - 1;
  for (const TrainingPair& pair : set) {
    // A short input vector leaves the rest of layer 0 as the previous pair set it.
    for (std::size_t i = 0; i < activation[0].size() && i < pair.inputs.size(); ++i) {
      activation[0][i] = pair.inputs[i];
    }
    for (std::size_t l = 1; l < sizes.size(); ++l) {
      for (std::size_t j = 0; j < activation[l].size(); ++j) {
        float s = 0.0f;
        for (std::size_t i = activation[l - 1].size(); i-- > 0;) {
          s = f(double{weight[l - 1][i][j]} * activation[l - 1][i] + s);
        }
        s = f(double{s} + threshold[l][j]);
        activation[l][j] = transfer(s, amplitude, symmetric ? 1 : 0);
      }
    }
    for (std::size_t k = 0; k < activation[last].size() && k < pair.targets.size(); ++k) {
      const double d = double{pair.targets[k]} - activation[last][k];
      sum = f(double{sum} + f(d * d));
    }
  }
  // Half the summed squares: target 1 and output 0.5 give 0.25 / 2 = 0.125.
  return f(double{sum} / 2.0);
}

void ReferenceNet::epoch(const TrainingSet& set) {
  const std::size_t last = sizes.size() - 1;
  for (const TrainingPair& pair : set) {
    error(TrainingSet{pair});  // the forward pass of this pair
    for (std::size_t k = 0; k < delta[last].size() && k < pair.targets.size(); ++k) {
      delta[last][k] = pair.targets[k];
    }
    for (std::size_t j = 0; j < delta[last].size(); ++j) {
      const float y = activation[last][j];
      delta[last][j] = f((double{delta[last][j]} - y) * transfer_slope(y, amplitude));
    }
    // Runs from the last hidden layer down to layer 1; each sum goes from the next layer's last
    // node to its first.
    for (std::size_t l = last; l-- > 1;) {
      for (std::size_t i = 0; i < delta[l].size(); ++i) {
        float s = 0.0f;
        for (std::size_t j = delta[l + 1].size(); j-- > 0;) {
          s = f(double{s} + double{weight[l][i][j]} * delta[l + 1][j]);
        }
        delta[l][i] = f(double{s} * transfer_slope(activation[l][i], amplitude));
      }
    }
    for (std::size_t l = 1; l <= last; ++l) {
      for (std::size_t j = 0; j < delta[l].size(); ++j) {
        threshold_gradient[l][j] = f(double{threshold_gradient[l][j]} + delta[l][j]);
        for (std::size_t i = 0; i < activation[l - 1].size(); ++i) {
          gradient[l - 1][i][j] = f(double{gradient[l - 1][i][j]} + double{delta[l][j]} * activation[l - 1][i]);
        }
      }
    }
  }
  for (std::size_t l = 1; l <= last; ++l) {
    for (std::size_t j = 0; j < delta[l].size(); ++j) {
      for (std::size_t i = 0; i < activation[l - 1].size(); ++i) {
        float& w = weight[l - 1][i][j];
        // Momentum uses the weight's last move, w - previous_weight; thresholds get none.
        const float step = f(double{eta} * gradient[l - 1][i][j] +
                             double{alpha} * (double{w} - previous_weight[l - 1][i][j]));
        previous_change[l - 1][i][j] = change[l - 1][i][j];
        change[l - 1][i][j] = step;
        previous_weight[l - 1][i][j] = w;
        w = f(double{w} + step);
      }
      threshold[l][j] = f(double{threshold[l][j]} + double{eta} * threshold_gradient[l][j]);
    }
  }
}

float ReferenceNet::dot_product() {
  float dot = 0.0f;
  // Sums the layers from last to first, and each node's sources from last to first.
  for (std::size_t l = sizes.size() - 1; l >= 1; --l) {
    for (std::size_t j = 0; j < delta[l].size(); ++j) {
      threshold_gradient[l][j] = 0.0f;
      for (std::size_t i = activation[l - 1].size(); i-- > 0;) {
        gradient[l - 1][i][j] = 0.0f;
        dot = f(double{dot} + double{change[l - 1][i][j]} * previous_change[l - 1][i][j]);
      }
    }
  }
  return dot;
}

float ReferenceNet::adapt(float previous_dot_product) {
  const float dot = dot_product();
  if (dot > 0.0f) {
    // Eta and alpha grow only while the product stays positive, stays under 1.05 times the
    // previous one, and eta is more than 0.005 below its bound. With previous 2.0, a dot of 2.05
    // grows them and 2.2 leaves them; zero or below resets both.
    if (dot < double{previous_dot_product} + previous_dot_product * 0.05 && eta < eta_bound - 0.005) {
      eta = f(double{eta} + eta_increase_rate);
      alpha = f(double{alpha} + 0.01);
    }
  } else {
    eta = 0.01f;
    alpha = 0.0f;
  }
  return dot;
}

const Edge& edge_between(const Network& network, int l, int i, int j) {
  const Node& source = node_at(network, l + 1, i + 1);
  // Each index gets one added for node_at; the first incoming edge of the target from the source
  // is returned.
  for (const Edge* edge = node_at(network, l + 2, j + 1).incoming; edge != nullptr; edge = edge->next_incoming) {
    if (edge->source == &source) return *edge;
  }
  throw std::out_of_range("edge_between: no such edge");
}
