// The compiled engine's epoch: blocks of pairs forward and back through the
// kernels, the gradient rows, the update and the error on the way.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/compiled_form.h"
#include "network/rounding.h"

void CompiledTrainer::Form::assign_blocks(int step) {
  const int set_index = step % sets;
  int first = step * kBlock * blocks_per_step;
  for (int b = 0; b < blocks_per_step; ++b) {
    Workspace& w = workspace(set_index, b);
    w.first = first;
    w.count = std::max(0, std::min(kBlock, pairs() - first));
    w.lanes = round_up(w.count, kLanesPerVector);
    assert(w.lanes % kLanesPerVector == 0 && w.lanes <= kBlock);
    if (w.count > 0 && first + w.count == pairs()) last_block = at(set_index * blocks_per_step + b);
    first += w.count;
  }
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

// False, and nothing laid out, when they would take too much room. The
// targets go with them.
bool CompiledTrainer::Form::lay_out_every_input(double room) {
  const std::size_t blocks = at((pairs() + kBlock - 1) / kBlock);
  const std::size_t rows = at(layers.front().size) * kBlock, by_pair = kBlock * at(layers[1].width);
  const std::size_t outputs = at(output().size) * kBlock;
  if (static_cast<double>(blocks * (rows + by_pair + outputs)) * sizeof(double) > room) return false;
  try {
    input_rows.assign(blocks * rows, 0.0);
    input_pairs.assign(blocks * by_pair, 0.0);
    target_rows.assign(blocks * outputs, 0.0);
  } catch (const std::bad_alloc&) {
    input_rows = Doubles{};
    input_pairs = Doubles{};
    target_rows = Doubles{};
    return false;
  }
  const std::size_t width = at(layers[1].width);
  for (std::size_t b = 0; b < blocks; ++b) {
    const int first = static_cast<int>(b) * kBlock;
    double* pairs_of_block = &input_pairs[b * by_pair];
    if (!layers[1].thresholds_apart) {
      for (std::size_t p = 0; p < kBlock; ++p) pairs_of_block[p * width + at(layers.front().size)] = 1.0;
    }
    const int count = std::min(kBlock, this->pairs() - first);
    lay_out_inputs(first, count, &input_rows[b * rows], pairs_of_block);
    lay_out_targets(first, count, &target_rows[b * outputs]);
  }
  return true;
}

// The targets of pairs first to first + count, node by node in rows of
// kBlock lanes, the padding lanes 0.
void CompiledTrainer::Form::lay_out_targets(int first, int count, double* rows) const {
  const int lanes = round_up(count, kLanesPerVector);
  for (int k = 0; k < layers.back().size; ++k) {
    for (int p = 0; p < lanes; ++p) {
      rows[at(k) * kBlock + at(p)] = p < count ? (*set)[at(first + p)].targets[at(k)] : 0.0;
    }
  }
}

void CompiledTrainer::Form::load_block(Workspace& w, bool with_targets) {
  if (w.loaded_first != w.first) {
    w.loaded_first = w.first;
    w.loaded_targets = false;
    if (!input_rows.empty()) {
      const std::size_t b = at(w.first / kBlock);
      w.input_rows = &input_rows[b * at(layers.front().size) * kBlock];
      w.input_pairs = &input_pairs[b * kBlock * at(layers[1].width)];
      w.target_rows = &target_rows[b * at(output().size) * kBlock];
      w.loaded_targets = true;
    } else {
      lay_out_inputs(w.first, w.count, w.activation[0].data(), w.by_pair[1].data());
      w.input_rows = w.activation[0].data();
      w.input_pairs = w.by_pair[1].data();
    }
  }
  if (!with_targets || w.loaded_targets) return;
  w.loaded_targets = true;
  lay_out_targets(w.first, w.count, w.targets.data());
  w.target_rows = w.targets.data();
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
    kernels->output_deltas(&w.activation[last][at(k) * kBlock], &w.target_rows[at(k) * kBlock], shape.amplitude,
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
    for (std::size_t f = 0; f < layer.source_layers.size(); ++f) {
      const std::size_t from = at(layer.source_layers[f]);
      const int n = layers[from].size;
      double* column = &w.by_pair[l][at(layer.first_column[f])];
      if (from == 0) {
        for (int p = 0; p < w.count; ++p) {
          const double* inputs = w.input_pairs + at(p) * input_width;
          std::copy(inputs, inputs + n, column + at(p) * width);
        }
        continue;
      }
      const double* rows = w.activation[from].data();
      // Four pairs by four nodes at a time, read and written four in a row.
      int p = 0;
      for (; p + 4 <= w.count; p += 4) {
        double* row = column + at(p) * width;
        int s = 0;
        for (; s + 4 <= n; s += 4) {
          for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t k = 0; k < 4; ++k) row[i * width + at(s) + k] = rows[(at(s) + k) * kBlock + at(p) + i];
          }
        }
        for (; s < n; ++s) {
          for (std::size_t i = 0; i < 4; ++i) row[i * width + at(s)] = rows[at(s) * kBlock + at(p) + i];
        }
      }
      for (; p < w.count; ++p) {
        double* row = column + at(p) * width;
        for (int s = 0; s < n; ++s) row[s] = rows[at(s) * kBlock + at(p)];
      }
    }
  }
}

void CompiledTrainer::Form::pass_block(Workspace& w) {
  if (w.count == 0) return;
  load_block(w, true);
  forward(w);
  backward(w);
  transpose(w);
  transpose_deltas(w);
}

// For the layers with their thresholds apart: the deltas pair by pair, 8
// nodes at a time, the nodes past the last 0.
void CompiledTrainer::Form::transpose_deltas(Workspace& w) {
  for (std::size_t l = 1; l < layers.size(); ++l) {
    const LayerForm& layer = layers[l];
    if (!layer.thresholds_apart) continue;
    const double* rows = w.delta[l].data();
    for (int c = 0; c < layer.size; c += kLanesPerVector) {
      double* eights = &w.delta_pairs[l][at(c) * kBlock];
      const int n = std::min(kLanesPerVector, layer.size - c);
      if (n == kLanesPerVector) {
        // Four pairs at a time, read four in a row from each node's row.
        const double* from = rows + at(c) * kBlock;
        int p = 0;
        for (; p + 4 <= w.count; p += 4) {
          for (std::size_t i = 0; i < kLanesPerVector; ++i) {
            for (std::size_t k = 0; k < 4; ++k) eights[(at(p) + k) * kLanesPerVector + i] = from[i * kBlock + at(p) + k];
          }
        }
        for (; p < w.count; ++p) {
          for (std::size_t i = 0; i < kLanesPerVector; ++i) eights[at(p) * kLanesPerVector + i] = from[i * kBlock + at(p)];
        }
        continue;
      }
      for (int p = 0; p < w.count; ++p) {
        double* eight = eights + at(p) * kLanesPerVector;
        for (int i = 0; i < n; ++i) eight[i] = rows[at(c + i) * kBlock + at(p)];
        for (int i = n; i < kLanesPerVector; ++i) eight[i] = 0.0;
      }
    }
  }
}

// The blocks in the order of their pairs.
void CompiledTrainer::Form::accumulate_gradients(const RowShare& share, int step, bool last) {
  LayerForm& layer = layers[share.layer];
  for (int b = 0; b < blocks_per_step; ++b) {
    const Workspace& w = workspace(step % sets, b);
    if (w.count == 0) continue;
    kernels->accumulate_gradients(layer.gradient_row(share.begin),
                                  &w.delta[share.layer][at(share.begin) * kBlock], kBlock, share.end - share.begin,
                                  w.sources(share.layer), layer.width, w.count);
    // The thresholds: one row, a column per node, each delta times 1.
    if (!layer.thresholds_apart) continue;
    for (int c = share.begin; c < share.end; c += kLanesPerVector) {
      kernels->accumulate_gradients(&layer.threshold_gradient[at(c)], ones.data(), kBlock, 1,
                                    &w.delta_pairs[share.layer][at(c) * kBlock], kLanesPerVector, w.count);
    }
  }
  if (last && rows_hold_nan(share)) gradients_hold_nan.store(true, std::memory_order_relaxed);
}

bool CompiledTrainer::Form::rows_hold_nan(const RowShare& share) const {
  const LayerForm& layer = layers[share.layer];
  for (int j = share.begin; j < share.end; ++j) {
    const double* row = layer.gradient_row(j);
    if (std::isnan(layer.threshold_gradient_of(j))) return true;
    for (int slot = layer.first_slot[at(j)]; slot < layer.first_slot[at(j) + 1]; ++slot) {
      if (std::isnan(row[layer.source[at(slot)]])) return true;
    }
  }
  return false;
}

// Row by row, the last layer's first, as the records update, so that the
// dot product of the changes runs beside the update in its order; each
// gradient row cleared once read.
float CompiledTrainer::Form::update(float eta, float alpha) {
  float dot = 0.0f;
  for (std::size_t l = layers.size() - 1; l >= 1; --l) {
    LayerForm& layer = layers[l];
    for (int j = 0; j < layer.size; ++j) {
      double* row = layer.gradient_row(j);
      for (int s = layer.first_slot[at(j)]; s < layer.first_slot[at(j) + 1]; ++s) {
        const std::size_t slot = at(s);
        const float weight = layer.weight[slot], change = layer.change[slot];
        const float step = round_to_stored(double{eta} * row[layer.source[slot]] +
                                           double{alpha} * (double{weight} - double{layer.previous_weight[slot]}));
        layer.previous_change[slot] = change;
        layer.change[slot] = step;
        layer.previous_weight[slot] = weight;
        layer.weight[slot] = round_to_stored(double{weight} + double{step});
        layer.wide_weight[slot] = layer.weight[slot];
        dot = round_to_stored(double{dot} + double{step} * double{change});
      }
      double& threshold_gradient = layer.threshold_gradient_of(j);
      layer.threshold[at(j)] = round_to_stored(double{layer.threshold[at(j)]} + double{eta} * threshold_gradient);
      std::fill(row, row + layer.width, 0.0);
      threshold_gradient = 0.0;
    }
  }
  return dot;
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
  for (LayerForm& layer : layers) {
    std::fill(layer.gradient.begin(), layer.gradient.end(), 0.0);
    std::fill(layer.threshold_gradient.begin(), layer.threshold_gradient.end(), 0.0);
  }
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

// Every edge and threshold updated on this thread: the dot product of the
// changes cannot be shared, and beside it the update costs little. Eta and
// alpha adapt to it.
void CompiledTrainer::Form::update_and_adapt(LearningParameters& parameters, float& previous_dot_product) {
  const float dot = update(parameters.eta, parameters.alpha);
  refresh_out_weights();
  edges_unwritten = true;
  adapt_to_dot_product(dot, parameters, previous_dot_product);
}

// Round r takes the blocks of step r forward and back and the gradient rows
// over step r - 1: with two sets of workspaces in one hand-over, the blocks
// first (the larger items); with one, the rows first, before step r's
// blocks take the workspaces.
void CompiledTrainer::Form::passes(float* sum) {
  gradients_hold_nan.store(false, std::memory_order_relaxed);
  const int steps = this->steps();
  const int shares = static_cast<int>(row_shares.size());
  for (int r = 0; r <= steps; ++r) {
    const int ahead = r < steps ? blocks_per_step : 0;
    const int behind = r > 0 ? shares : 0;
    const bool last = r == steps;
    auto gradients = [this, r, last](int share) { accumulate_gradients(row_shares[at(share)], r - 1, last); };
    if (sets == 1) {
      if (behind > 0) in_parallel(behind, gradients);
      if (behind > 0 && sum != nullptr) add_squares(*sum, r - 1);
      if (ahead == 0) continue;
      assign_blocks(r);
      in_parallel(ahead, [this](int block) { pass_block(workspace(0, block)); });
      continue;
    }
    if (ahead > 0) assign_blocks(r);
    in_parallel(ahead + behind, [this, r, ahead, &gradients](int item) {
      if (item < ahead) {
        pass_block(workspace(r % sets, item));
      } else {
        gradients(item - ahead);
      }
    });
    if (behind > 0 && sum != nullptr) add_squares(*sum, r - 1);
  }
}

// As many steps at a time as there are sets of workspaces.
float CompiledTrainer::Form::forward_passes() {
  float sum = 0.0f;
  const int steps = this->steps();
  for (int r = 0; r < steps; r += sets) {
    const int together = std::min(sets, steps - r);
    for (int k = 0; k < together; ++k) assign_blocks(r + k);
    in_parallel(together * blocks_per_step, [this](int item) {
      Workspace& w = workspaces[at(item)];
      if (w.count == 0) return;
      load_block(w, false);
      forward(w);
    });
    for (int k = 0; k < together; ++k) add_squares(sum, r + k);
  }
  return sum;
}

// Over the pairs of the step in order, on this thread.
void CompiledTrainer::Form::add_squares(float& sum, int step) const {
  const std::size_t last = layers.size() - 1;
  const int outputs = layers.back().size;
  for (int b = 0; b < blocks_per_step; ++b) {
    const Workspace& w = workspaces[at((step % sets) * blocks_per_step + b)];
    for (int p = 0; p < w.count; ++p) {
      const std::vector<float>& targets = (*set)[at(w.first + p)].targets;
      for (int k = 0; k < outputs; ++k) {
        const double difference = double{targets[at(k)]} - w.activation[last][at(k) * kBlock + at(p)];
        const float square = round_to_stored(difference * difference);  // what pow(d, 2.0) is compiled to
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
