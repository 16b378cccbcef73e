// The compiled engine's epoch: blocks of pairs forward and back through the
// kernels, the gradient rows, the update and the error on the way.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/compiled_form.h"
#include "network/rounding.h"

bool CompiledTrainer::Form::assign_blocks(int first) {
  if (first >= pairs()) return false;
  for (Workspace& w : workspaces) {
    w.first = first;
    w.count = std::max(0, std::min(kBlock, pairs() - first));
    w.lanes = round_up(w.count, kLanesPerVector);
    assert(w.lanes % kLanesPerVector == 0 && w.lanes <= kBlock);
    first += w.count;
  }
  return true;
}

// The inputs of pairs first to first + count, node by node in rows of
// kBlock lanes and pair by pair in rows of the next layer's width (the
// padding lanes 0, the threshold column left as it is).
void CompiledTrainer::Form::lay_out_inputs(int first, int count, double* rows, double* by_pair_rows) const {
  const LayerForm& input = layers.front();
  const std::size_t width = at(layers[1].width);
  const int lanes = round_up(count, kLanesPerVector);
  for (int p = 0; p < lanes; ++p) {
    double* by_pair = &by_pair_rows[at(p) * width];
    if (p >= count) {
      std::fill(by_pair, by_pair + input.size, 0.0);
      continue;
    }
    const std::vector<float>& inputs = (*set)[at(first + p)].inputs;
    std::copy(inputs.begin(), inputs.end(), by_pair);
  }
  // Node by node from the pair-major copy, a band of nodes at a time so
  // that the rows written stay in the first-level cache.
  constexpr int kBand = 32;
  for (int i0 = 0; i0 < input.size; i0 += kBand) {
    const int i1 = std::min(input.size, i0 + kBand);
    for (int p = 0; p < lanes; ++p) {
      const double* by_pair = &by_pair_rows[at(p) * width];
      for (int i = i0; i < i1; ++i) rows[at(i) * kBlock + at(p)] = by_pair[i];
    }
  }
}

// False, and nothing laid out, when they would take too much room.
bool CompiledTrainer::Form::lay_out_every_input(double room) {
  const std::size_t blocks = at((pairs() + kBlock - 1) / kBlock);
  const std::size_t rows = at(layers.front().size) * kBlock, by_pair = kBlock * at(layers[1].width);
  if (static_cast<double>(blocks * (rows + by_pair)) * sizeof(double) > room) return false;
  try {
    input_rows.assign(blocks * rows, 0.0);
    input_pairs.assign(blocks * by_pair, 0.0);
  } catch (const std::bad_alloc&) {
    input_rows = Doubles{};
    input_pairs = Doubles{};
    return false;
  }
  const std::size_t width = at(layers[1].width);
  for (std::size_t b = 0; b < blocks; ++b) {
    const int first = static_cast<int>(b) * kBlock;
    double* pairs_of_block = &input_pairs[b * by_pair];
    for (std::size_t p = 0; p < kBlock; ++p) pairs_of_block[p * width + at(layers.front().size)] = 1.0;
    lay_out_inputs(first, std::min(kBlock, this->pairs() - first), &input_rows[b * rows], pairs_of_block);
  }
  return true;
}

void CompiledTrainer::Form::load_block(Workspace& w, bool with_targets) {
  if (w.loaded_first != w.first) {
    w.loaded_first = w.first;
    w.loaded_targets = false;
    if (!input_rows.empty()) {
      const std::size_t b = at(w.first / kBlock);
      w.input_rows = &input_rows[b * at(layers.front().size) * kBlock];
      w.input_pairs = &input_pairs[b * kBlock * at(layers[1].width)];
    } else {
      lay_out_inputs(w.first, w.count, w.activation[0].data(), w.by_pair[1].data());
      w.input_rows = w.activation[0].data();
      w.input_pairs = w.by_pair[1].data();
    }
  }
  if (!with_targets || w.loaded_targets) return;
  w.loaded_targets = true;
  for (int k = 0; k < output().size; ++k) {
    for (int p = 0; p < w.lanes; ++p) {
      w.targets[at(k) * kBlock + at(p)] = p < w.count ? (*set)[at(w.first + p)].targets[at(k)] : 0.0;
    }
  }
}

void CompiledTrainer::Form::forward(Workspace& w) {
  for (std::size_t l = 1; l < layers.size(); ++l) {
    const LayerForm& layer = layers[l];
    for (int j = 0; j < layer.size; ++j) {
      bool continuing = false;
      for (int r = layer.first_run[at(j)]; r < layer.first_run[at(j) + 1]; ++r) {
        const Run& run = layer.runs[at(r)];
        kernels->weighted_sums(w.rows(at(run.layer)), kBlock, layer.source_node.data() + run.first,
                               layer.wide_weight.data() + run.first, run.count, w.lanes, w.sums.data(), continuing);
        continuing = true;
      }
      kernels->activate(w.sums.data(), layer.threshold[at(j)], shape, w.lanes, &w.activation[l][at(j) * kBlock]);
    }
  }
}

void CompiledTrainer::Form::backward(Workspace& w) {
  const std::size_t last = layers.size() - 1;
  for (int k = 0; k < output().size; ++k) {
    kernels->output_deltas(&w.activation[last][at(k) * kBlock], &w.targets[at(k) * kBlock], shape.amplitude,
                           w.lanes, &w.delta[last][at(k) * kBlock]);
  }
  for (std::size_t l = last - 1; l >= 1; --l) {
    const LayerForm& layer = layers[l];
    for (int j = 0; j < layer.size; ++j) {
      bool continuing = false;
      for (int r = layer.first_out_run[at(j)]; r < layer.first_out_run[at(j) + 1]; ++r) {
        const Run& run = layer.out_runs[at(r)];
        kernels->weighted_sums(w.delta[at(run.layer)].data(), kBlock, layer.out_target.data() + run.first,
                               layer.out_weight.data() + run.first, run.count, w.lanes, w.sums.data(), continuing);
        continuing = true;
      }
      kernels->hidden_deltas(&w.activation[l][at(j) * kBlock], w.sums.data(), shape.amplitude, w.lanes,
                             &w.delta[l][at(j) * kBlock]);
    }
  }
}

// Each trained layer after the first gets its sources pair by pair: the
// inputs from their pair-by-pair copy, the others from their rows.
void CompiledTrainer::Form::transpose(Workspace& w) {
  const std::size_t input_width = at(layers[1].width);
  for (std::size_t l = 2; l < layers.size(); ++l) {
    const LayerForm& layer = layers[l];
    const std::size_t width = at(layer.width);
    for (std::size_t i = 0; i < layer.source_layers.size(); ++i) {
      const std::size_t from = at(layer.source_layers[i]);
      const int n = layers[from].size;
      double* column = &w.by_pair[l][at(layer.first_column[i])];
      if (from == 0) {
        for (int p = 0; p < w.count; ++p) {
          const double* inputs = w.input_pairs + at(p) * input_width;
          std::copy(inputs, inputs + n, column + at(p) * width);
        }
        continue;
      }
      const double* rows = w.activation[from].data();
      for (int p = 0; p < w.count; ++p) {
        double* row = column + at(p) * width;
        for (int s = 0; s < n; ++s) row[s] = rows[at(s) * kBlock + at(p)];
      }
    }
  }
}

// One share of the gradient rows, over the blocks of the step in the order
// of their pairs.
void CompiledTrainer::Form::accumulate_gradients(const RowShare& share) {
  LayerForm& layer = layers[share.layer];
  for (const Workspace& w : workspaces) {
    if (w.count == 0) continue;
    kernels->accumulate_gradients(&layer.gradient[at(share.begin) * at(layer.width)],
                                  &w.delta[share.layer][at(share.begin) * kBlock], kBlock, share.end - share.begin,
                                  w.sources(share.layer), layer.width, w.count);
  }
}

bool CompiledTrainer::Form::rows_hold_nan(const RowShare& share) const {
  const LayerForm& layer = layers[share.layer];
  for (int j = share.begin; j < share.end; ++j) {
    const double* row = &layer.gradient[at(j) * at(layer.width)];
    if (std::isnan(row[layer.sources])) return true;
    for (int slot = layer.first_slot[at(j)]; slot < layer.first_slot[at(j) + 1]; ++slot) {
      if (std::isnan(row[layer.source[at(slot)]])) return true;
    }
  }
  return false;
}

void CompiledTrainer::Form::update_rows(const RowShare& share, float eta, float alpha) {
  LayerForm& layer = layers[share.layer];
  for (int j = share.begin; j < share.end; ++j) {
    const double* row = &layer.gradient[at(j) * at(layer.width)];
    for (int s = layer.first_slot[at(j)]; s < layer.first_slot[at(j) + 1]; ++s) {
      const std::size_t slot = at(s);
      const float step = round_to_stored(double{eta} * row[layer.source[slot]] +
                                         double{alpha} * (double{layer.weight[slot]} - double{layer.previous_weight[slot]}));
      layer.previous_change[slot] = layer.change[slot];
      layer.change[slot] = step;
      layer.previous_weight[slot] = layer.weight[slot];
      layer.weight[slot] = round_to_stored(double{layer.weight[slot]} + double{step});
      layer.wide_weight[slot] = layer.weight[slot];
    }
    layer.threshold[at(j)] = round_to_stored(double{layer.threshold[at(j)]} + double{eta} * row[layer.sources]);
  }
}

// One running sum over every edge, the last layer's first: it cannot be
// shared, but it can run beside the refresh and the clearing.
float CompiledTrainer::Form::dot_of_changes() const {
  float dot = 0.0f;
  for (std::size_t l = layers.size() - 1; l >= 1; --l) {
    const LayerForm& layer = layers[l];
    const std::size_t edges = layer.change.size();
    for (std::size_t slot = 0; slot < edges; ++slot) {
      dot = round_to_stored(double{dot} + double{layer.change[slot]} * double{layer.previous_change[slot]});
    }
  }
  return dot;
}

void CompiledTrainer::Form::clear_gradients() {
  for (LayerForm& layer : layers) std::fill(layer.gradient.begin(), layer.gradient.end(), 0.0);
}

void CompiledTrainer::Form::refresh_out_weights() {
  for (std::size_t l = 1; l + 1 < layers.size(); ++l) {
    LayerForm& layer = layers[l];
    for (const Run& run : layer.out_runs) {
      const std::vector<float>& weight = layers[at(run.layer)].weight;
      for (int k = run.first; k < run.first + run.count; ++k) layer.out_weight[at(k)] = weight[at(layer.out_slot[at(k)])];
    }
  }
}

void CompiledTrainer::Form::refresh_wide_weights() {
  for (std::size_t l = 1; l < layers.size(); ++l) {
    std::copy(layers[l].weight.begin(), layers[l].weight.end(), layers[l].wide_weight.begin());
  }
  refresh_out_weights();
}

// Every edge and threshold updated row by row, then the dot product of the
// changes beside the rest; eta and alpha adapt to it.
void CompiledTrainer::Form::update_and_adapt(LearningParameters& parameters, float& previous_dot_product) {
  const float eta = parameters.eta, alpha = parameters.alpha;
  in_parallel(static_cast<int>(row_shares.size()),
              [this, eta, alpha](int share) { update_rows(row_shares[at(share)], eta, alpha); });
  float dot = 0.0f;
  in_parallel(2, [this, &dot](int item) {
    if (item == 0) {
      dot = dot_of_changes();
    } else {
      refresh_out_weights();
      clear_gradients();
    }
  });
  edges_unwritten = true;
  adapt_to_dot_product(dot, parameters, previous_dot_product);
}

void CompiledTrainer::Form::passes(float* sum) {
  // Each step takes a few blocks of pairs forward and back, then the
  // gradient rows share by share over all those blocks in order.
  for (int first = 0; assign_blocks(first); first += kBlock * blocks()) {
    in_parallel(blocks(), [this](int block) {
      Workspace& w = workspaces[at(block)];
      if (w.count == 0) return;
      load_block(w, true);
      forward(w);
      backward(w);
      transpose(w);
    });
    in_parallel(static_cast<int>(row_shares.size()),
                [this](int share) { accumulate_gradients(row_shares[at(share)]); });
    if (sum != nullptr) add_squares(*sum);
  }
}

// Over the pairs of the step in order, on this thread.
void CompiledTrainer::Form::add_squares(float& sum) const {
  const std::size_t last = layers.size() - 1;
  const int outputs = layers.back().size;
  for (const Workspace& w : workspaces) {
    for (int p = 0; p < w.count; ++p) {
      const std::vector<float>& targets = (*set)[at(w.first + p)].targets;
      for (int k = 0; k < outputs; ++k) {
        const double difference = double{targets[at(k)]} - w.activation[last][at(k) * kBlock + at(p)];
        const float square = round_to_stored(std::pow(difference, 2.0));
        sum = round_to_stored(double{sum} + double{square});
      }
    }
  }
}

std::optional<float> CompiledTrainer::Form::error_of(float sum) {
  keep_last(false);
  const float error = round_to_stored(double{sum} / 2.0);
  if (std::isnan(error)) return std::nullopt;
  for (const LayerForm& layer : layers) {
    for (const float a : layer.last_activation) {
      if (std::isnan(a)) return std::nullopt;
    }
  }
  activations_unwritten = true;
  return error;
}
