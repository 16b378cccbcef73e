// The compiled engine: flat arrays per layer, blocks of pairs, kernels
// chosen for the processor.
//
// Per block of pairs the activations and deltas of every layer are held
// node by node (a row of lanes per node), so that the forward sums and the
// hidden deltas run across pairs; the activations feeding each trained
// layer are also held pair by pair, so that the gradient sums run across
// edges while each stays a running sum over the pairs in their order. A
// node's gradient row holds one column per node of the layer before (an
// edge the layer lacks gets a column that is never read) and one more, fed
// with 1, for the threshold gradient.
#include "engine/compiled_trainer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/helper_thread.h"
#include "engine/kernels.h"
#include "network/rounding.h"
#include "network/transfer.h"

namespace {

// Pairs per block and thread: enough to keep the vector lanes busy, few
// enough that the rows a node reads stay close in the caches.
constexpr int kBlock = 64;

// Below this many edges x pairs an epoch is too short to share.
constexpr double kWorkForTwoThreads = 1e6;

// With two threads: blocks taken forward and back in one step, and gradient
// rows per share of the work, enough shares for the two to even out.
constexpr int kBlocksPerStep = 4;
constexpr int kRowsPerShare = 8;

// The compiled form holds a dense gradient row per node and rows of lanes
// per node and block: for a network with wide layers and few edges that is
// far more than its records. Beyond this many times the records' size and
// a little more, the records train it as they are, at no extra cost.
constexpr double kRoomPerRecordByte = 4.0;
constexpr double kRoomBeyondRecords = 64.0 * 1024 * 1024;

int round_up(int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Zeroed doubles on cache-line boundaries, so that rows of 8 lanes do not
// straddle two lines.
template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  // clang-format off
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  // clang-format on
  bool operator==(const LineAligned&) const { return true; }
};
using Doubles = std::vector<double, LineAligned<double>>;

struct LayerForm {
  std::vector<Node*> nodes;
  int size = 0;

  // Trained layers (all but the first): each node's incoming edges in list
  // order, slots first_slot[j] to first_slot[j + 1].
  int sources = 0;  // nodes of the layer before
  int width = 0;    // gradient row: sources, the threshold column, padding to 8
  std::vector<int> first_slot;
  std::vector<std::int32_t> source;
  std::vector<Edge*> edge;
  std::vector<float> weight, previous_weight, change, previous_change;
  Doubles wide_weight;  // weight, for the kernels
  std::vector<float> threshold;
  Doubles gradient;  // size rows of width

  // Layers between the first and the last: each node's outgoing edges in
  // list order, as the node of the next layer and that layer's slot.
  std::vector<int> first_out;
  std::vector<std::int32_t> out_target, out_slot;
  Doubles out_weight;

  // The last pair's values, as the records would hold them.
  std::vector<float> last_activation, last_delta;
};

// One thread's block of pairs, every layer.
struct Workspace {
  std::vector<Doubles> activation;  // per layer, size rows of lanes (the inputs: see input_rows)
  std::vector<Doubles> delta;       // per trained layer, size rows of lanes
  std::vector<Doubles> by_pair;     // per layer but the last, lanes rows of the next layer's width
  // The block's inputs both ways: in activation[0] and by_pair[0], or in
  // the inputs laid out for the whole set.
  const double* input_rows = nullptr;
  const double* input_pairs = nullptr;
  Doubles targets;  // output rows of lanes
  Doubles sums;     // one row of lanes
  int first = 0, count = 0, lanes = 0;
  // The pairs whose inputs (and targets) the block holds: the inputs and
  // targets are only ever read, so a set that fits in one step is loaded
  // once for the whole run.
  int loaded_first = -1;
  bool loaded_targets = false;

  // A layer's activations node by node, and pair by pair (layers but the last).
  const double* rows(std::size_t l) const { return l == 0 ? input_rows : activation[l].data(); }
  const double* pairs(std::size_t l) const { return l == 0 ? input_pairs : by_pair[l].data(); }
};

// Gradient rows begin to end of one trained layer.
struct RowShare {
  std::size_t layer;
  int begin, end;
};

}  // namespace

struct CompiledTrainer::Form {
  const TrainingSet* set = nullptr;
  TransferSettings shape{};
  const Kernels* kernels = nullptr;
  std::vector<LayerForm> layers;
  std::vector<Workspace> workspaces;  // the blocks of one step
  std::vector<RowShare> row_shares;   // the gradient rows, in shares
  // Every block's inputs node by node and pair by pair, when they fit.
  Doubles input_rows, input_pairs;
  std::unique_ptr<HelperThread> helper;
  bool trained = false;          // edges, thresholds and accumulators to write back
  bool activations_set = false;  // last_activation to write back
  bool deltas_set = false;       // last_delta to write back
  // The next epoch's passes are done, with the weights as they stand: the
  // error of those weights came from them.
  bool passes_ahead = false;
  // The last pair's values are still in its workspace (the next forward or
  // backward pass would overwrite them; only the writing back reads them).
  bool last_in_workspace = false;

  int pairs() const { return static_cast<int>(set->size()); }
  int threads() const { return helper ? 2 : 1; }
  LayerForm& output() { return layers.back(); }

  // Runs job(i) for every i below items, on both threads when there are two;
  // returns when all are done.
  template <class Job>
  void in_parallel(int items, Job&& job) {
    if (helper) {
      helper->share(items, job);
    } else {
      for (int i = 0; i < items; ++i) job(i);
    }
  }
  int blocks() const { return static_cast<int>(workspaces.size()); }

  // The blocks of one step: consecutive blocks of pairs.
  bool assign_blocks(int first);
  void lay_out_inputs(int first, int count, double* rows, double* by_pair) const;
  // The inputs never change: where both their layouts for every block fit
  // in the room, they are laid out once per run and read in place, instead
  // of being laid out in the workspaces block by block every epoch.
  bool lay_out_every_input(double room);
  void load_block(Workspace& w, bool with_targets);
  void forward(Workspace& w);
  void backward(Workspace& w);
  void transpose(Workspace& w);
  void accumulate_gradients(const RowShare& share);
  void keep_last(bool with_deltas);
  bool rows_hold_nan(const RowShare& share) const;
  void update_rows(const RowShare& share, float eta, float alpha);
  float dot_of_changes() const;
  void clear_gradients();
  void refresh_out_weights();
  void refresh_wide_weights();
  void update_and_adapt(LearningParameters& parameters, float& previous_dot_product);
  // Forward, back and into the gradient rows over every pair; with `sum`,
  // the squared errors of the outputs added to it too, pair by pair.
  void passes(float* sum);
  void add_squares(float& sum) const;
  // The error from the sum of squares and the last pair's activations kept;
  // empty when either holds a NaN.
  std::optional<float> error_of(float sum);
};

bool CompiledTrainer::Form::assign_blocks(int first) {
  if (first >= pairs()) return false;
  for (Workspace& w : workspaces) {
    w.first = first;
    w.count = std::max(0, std::min(kBlock, pairs() - first));
    w.lanes = round_up(w.count, 8);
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
  const int lanes = round_up(count, 8);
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
      lay_out_inputs(w.first, w.count, w.activation[0].data(), w.by_pair[0].data());
      w.input_rows = w.activation[0].data();
      w.input_pairs = w.by_pair[0].data();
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
      const int first = layer.first_slot[at(j)];
      kernels->weighted_sums(w.rows(l - 1), kBlock, layer.source.data() + first,
                             layer.wide_weight.data() + first, layer.first_slot[at(j) + 1] - first, w.lanes,
                             w.sums.data());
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
      const int first = layer.first_out[at(j)];
      kernels->weighted_sums(w.delta[l + 1].data(), kBlock, layer.out_target.data() + first,
                             layer.out_weight.data() + first, layer.first_out[at(j) + 1] - first, w.lanes,
                             w.sums.data());
      kernels->hidden_deltas(&w.activation[l][at(j) * kBlock], w.sums.data(), shape.amplitude, w.lanes,
                             &w.delta[l][at(j) * kBlock]);
    }
  }
}

void CompiledTrainer::Form::transpose(Workspace& w) {
  for (std::size_t l = 1; l + 1 < layers.size(); ++l) {
    const std::size_t width = at(layers[l + 1].width);
    for (int p = 0; p < w.count; ++p) {
      double* row = &w.by_pair[l][at(p) * width];
      for (int i = 0; i < layers[l].size; ++i) row[i] = w.activation[l][at(i) * kBlock + at(p)];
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
                                  w.pairs(share.layer - 1), layer.width, w.count);
  }
}

// From the workspace holding the set's last pair.
void CompiledTrainer::Form::keep_last(bool with_deltas) {
  for (const Workspace& w : workspaces) {
    if (w.count == 0 || w.first + w.count != pairs()) continue;
    const std::size_t lane = at(w.count - 1);
    for (std::size_t l = 0; l < layers.size(); ++l) {
      LayerForm& layer = layers[l];
      for (int j = 0; j < layer.size; ++j) {
        layer.last_activation[at(j)] = round_to_stored(w.rows(l)[at(j) * kBlock + lane]);
        if (with_deltas && l > 0) layer.last_delta[at(j)] = round_to_stored(w.delta[l][at(j) * kBlock + lane]);
      }
    }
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
    const LayerForm& after = layers[l + 1];
    for (std::size_t k = 0; k < layer.out_slot.size(); ++k) {
      layer.out_weight[k] = after.weight[at(layer.out_slot[k])];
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
  trained = true;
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
  activations_set = true;
  return error;
}

CompiledTrainer::CompiledTrainer(std::unique_ptr<Form> form) : form_(std::move(form)) {}
CompiledTrainer::~CompiledTrainer() = default;

int CompiledTrainer::threads() const { return form_->threads(); }

void CompiledTrainer::adapt_learning_rate(LearningParameters& parameters, float& previous_dot_product) {
  Form& f = *form_;
  const float dot = f.dot_of_changes();
  f.clear_gradients();
  f.trained = true;
  adapt_to_dot_product(dot, parameters, previous_dot_product);
}

bool CompiledTrainer::run_epoch(LearningParameters& parameters, float& previous_dot_product) {
  Form& f = *form_;
  if (std::isnan(parameters.eta) || std::isnan(parameters.alpha)) {
    discard_passes_ahead();
    return false;
  }
  if (!f.passes_ahead) f.passes(nullptr);
  f.passes_ahead = false;
  f.last_in_workspace = true;
  std::atomic<bool> nan{false};
  f.in_parallel(static_cast<int>(f.row_shares.size()), [&f, &nan](int share) {
    if (f.rows_hold_nan(f.row_shares[at(share)])) nan.store(true, std::memory_order_relaxed);
  });
  if (nan.load(std::memory_order_relaxed)) {
    f.clear_gradients();
    return false;
  }
  f.activations_set = true;
  f.deltas_set = true;
  f.update_and_adapt(parameters, previous_dot_product);
  return true;
}

std::optional<float> CompiledTrainer::compute_error() {
  Form& f = *form_;
  float sum = 0.0f;
  for (int first = 0; f.assign_blocks(first); first += kBlock * f.blocks()) {
    f.in_parallel(f.blocks(), [&f](int block) {
      Workspace& w = f.workspaces[at(block)];
      if (w.count == 0) return;
      f.load_block(w, false);
      f.forward(w);
    });
    f.add_squares(sum);
  }
  return f.error_of(sum);
}

std::optional<float> CompiledTrainer::compute_error_with_passes_ahead() {
  Form& f = *form_;
  // The deltas the records hold after the error are this epoch's: keep them
  // before the passes ahead replace them in the workspace.
  if (f.last_in_workspace) f.keep_last(true);
  f.last_in_workspace = false;
  float sum = 0.0f;
  f.passes(&sum);
  f.passes_ahead = true;
  const std::optional<float> error = f.error_of(sum);
  if (!error) discard_passes_ahead();
  return error;
}

void CompiledTrainer::discard_passes_ahead() {
  Form& f = *form_;
  if (!f.passes_ahead) return;
  f.passes_ahead = false;
  f.clear_gradients();
}

void CompiledTrainer::write_back() {
  Form& f = *form_;
  if (f.last_in_workspace) f.keep_last(true);
  for (std::size_t l = 0; l < f.layers.size(); ++l) {
    LayerForm& layer = f.layers[l];
    for (int j = 0; j < layer.size; ++j) {
      Node* node = layer.nodes[at(j)];
      if (f.activations_set) node->activation = layer.last_activation[at(j)];
      if (l == 0) continue;
      if (f.deltas_set) node->delta = layer.last_delta[at(j)];
      if (!f.trained) continue;
      const double* row = &layer.gradient[at(j) * at(layer.width)];
      node->threshold = layer.threshold[at(j)];
      node->threshold_gradient = round_to_stored(row[layer.sources]);
      for (int s = layer.first_slot[at(j)]; s < layer.first_slot[at(j) + 1]; ++s) {
        const std::size_t slot = at(s);
        Edge* edge = layer.edge[slot];
        edge->weight = layer.weight[slot];
        edge->previous_weight = layer.previous_weight[slot];
        edge->change = layer.change[slot];
        edge->previous_change = layer.previous_change[slot];
        edge->gradient = round_to_stored(row[layer.source[slot]]);
      }
    }
  }
}

namespace {

bool finite_values(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Where each node sits: layer and position, both from 0.
using NodePlaces = std::unordered_map<const Node*, std::pair<int, int>>;

// The incoming lists of one trained layer into slots; false for an edge
// that does not come from the layer before or is not the list owner's, for
// an edge met twice, or for a value that is not a number.
bool compile_incoming(LayerForm& layer, int index, const NodePlaces& places,
                      std::unordered_map<const Edge*, int>& slots) {
  layer.first_slot.push_back(0);
  for (int j = 0; j < layer.size; ++j) {
    Node* node = layer.nodes[at(j)];
    if (std::isnan(node->threshold)) return false;
    layer.threshold.push_back(node->threshold);
    for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
      const auto place = places.find(edge->source);
      if (edge->target != node || place == places.end() || place->second.first != index - 1) return false;
      if (!slots.emplace(edge, static_cast<int>(layer.edge.size())).second) return false;
      if (std::isnan(edge->weight) || std::isnan(edge->previous_weight) || std::isnan(edge->change) ||
          std::isnan(edge->previous_change)) {
        return false;
      }
      layer.source.push_back(place->second.second);
      layer.edge.push_back(edge);
      layer.weight.push_back(edge->weight);
      layer.previous_weight.push_back(edge->previous_weight);
      layer.change.push_back(edge->change);
      layer.previous_change.push_back(edge->previous_change);
    }
    layer.first_slot.push_back(static_cast<int>(layer.edge.size()));
  }
  return true;
}

// The outgoing lists of a layer between the first and the last, which the
// hidden deltas walk: together they must hold exactly the incoming edges of
// the next layer, each in its own source's list.
bool compile_outgoing(LayerForm& layer, const LayerForm& after, const NodePlaces& places,
                      const std::unordered_map<const Edge*, int>& slots) {
  std::vector<bool> seen(after.edge.size(), false);
  layer.first_out.push_back(0);
  for (int s = 0; s < layer.size; ++s) {
    Node* node = layer.nodes[at(s)];
    for (Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
      const auto slot = slots.find(edge);
      if (edge->source != node || slot == slots.end()) return false;
      const auto k = at(slot->second);
      if (k >= after.edge.size() || after.edge[k] != edge || seen[k]) return false;
      seen[k] = true;
      layer.out_target.push_back(places.at(edge->target).second);
      layer.out_slot.push_back(slot->second);
    }
    layer.first_out.push_back(static_cast<int>(layer.out_slot.size()));
  }
  return layer.out_slot.size() == after.edge.size();
}

// What the compiled form of these layers holds, in bytes, against the
// records of the network.
bool fits_beside_records(const std::vector<LayerForm>& layers, int workspaces) {
  double edges = 0.0, nodes = 0.0, compiled = 0.0;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    const LayerForm& layer = layers[l];
    nodes += layer.size;
    edges += static_cast<double>(layer.edge.size());
    const double lanes = static_cast<double>(layer.size) * kBlock * sizeof(double);
    compiled += workspaces * 2.0 * lanes;
    if (l == 0) continue;
    const double width = layer.width;
    compiled += layer.size * width * sizeof(double) + workspaces * width * kBlock * sizeof(double);
  }
  const double records = edges * sizeof(Edge) + nodes * sizeof(Node);
  compiled += edges * 64.0;  // the slots of every edge, incoming and outgoing
  return compiled <= kRoomPerRecordByte * records + kRoomBeyondRecords;
}

std::unique_ptr<CompiledTrainer> compile(const Network& network, const TrainingSet& set,
                                         const TransferSettings& settings, const EngineOptions& options) {
  if (!options.compiled || set.empty() || !std::isfinite(settings.amplitude) ||
      settings.amplitude == 0.0f) {
    return nullptr;
  }
  auto form = std::make_unique<CompiledTrainer::Form>();
  form->set = &set;
  form->shape = settings;
  form->kernels = &select_kernels(options.kernel);

  NodePlaces places;
  std::vector<LayerForm>& layers = form->layers;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    LayerForm& compiled = layers.emplace_back();
    const int index = static_cast<int>(layers.size()) - 1;
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      if (!places.emplace(node, std::make_pair(index, compiled.size)).second) return nullptr;
      compiled.nodes.push_back(node);
      ++compiled.size;
    }
    if (compiled.size == 0) return nullptr;
  }
  if (layers.size() < 2) return nullptr;
  for (const TrainingPair& pair : set) {
    if (pair.inputs.size() != at(layers.front().size) || pair.targets.size() != at(layers.back().size)) {
      return nullptr;
    }
    if (!finite_values(pair.inputs) || !finite_values(pair.targets)) return nullptr;
  }

  std::unordered_map<const Edge*, int> slots;
  for (std::size_t l = 1; l < layers.size(); ++l) {
    if (!compile_incoming(layers[l], static_cast<int>(l), places, slots)) return nullptr;
  }
  for (std::size_t l = 1; l + 1 < layers.size(); ++l) {
    if (!compile_outgoing(layers[l], layers[l + 1], places, slots)) return nullptr;
  }

  for (std::size_t l = 0; l < layers.size(); ++l) {
    LayerForm& layer = layers[l];
    layer.last_activation.assign(at(layer.size), 0.0f);
    if (l == 0) continue;
    layer.sources = layers[l - 1].size;
    layer.width = round_up(layer.sources + 1, 8);
    layer.wide_weight.resize(layer.weight.size());
    layer.gradient.assign(at(layer.size) * at(layer.width), 0.0);
    layer.last_delta.assign(at(layer.size), 0.0f);
    layer.out_weight.resize(layer.out_slot.size());
  }

  double work = 0.0;
  for (const LayerForm& layer : layers) work += static_cast<double>(layer.edge.size());
  work *= static_cast<double>(set.size());
  int threads = options.threads;
  if (threads == 0) {
    threads = work >= kWorkForTwoThreads && set.size() > at(kBlock) && std::thread::hardware_concurrency() > 1 ? 2 : 1;
  }
  threads = std::clamp(threads, 1, 2);
  if (!fits_beside_records(layers, threads > 1 ? kBlocksPerStep : 1)) return nullptr;
  const bool inputs_laid_out = form->lay_out_every_input(options.input_room);
  form->workspaces.resize(threads > 1 ? kBlocksPerStep : 1);
  for (std::size_t l = 1; l < layers.size(); ++l) {
    const int share = threads > 1 ? kRowsPerShare : layers[l].size;
    for (int begin = 0; begin < layers[l].size; begin += share) {
      form->row_shares.push_back({l, begin, std::min(layers[l].size, begin + share)});
    }
  }
  for (Workspace& w : form->workspaces) {
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const bool own = l > 0 || !inputs_laid_out;
      const std::size_t rows = at(layers[l].size) * kBlock;
      w.activation.emplace_back(own ? rows : 0, 0.0);
      w.delta.emplace_back(l > 0 ? rows : 0, 0.0);
      if (l + 1 == layers.size()) break;
      const std::size_t width = at(layers[l + 1].width);
      Doubles& by_pair = w.by_pair.emplace_back(own ? kBlock * width : 0, 0.0);
      if (!own) continue;
      // The column that feeds the threshold gradient: delta times 1.
      for (std::size_t p = 0; p < kBlock; ++p) by_pair[p * width + at(layers[l].size)] = 1.0;
    }
    w.targets.assign(at(layers.back().size) * kBlock, 0.0);
    w.sums.assign(kBlock, 0.0);
  }
  if (threads > 1) {
    try {
      form->helper = std::make_unique<HelperThread>();
    } catch (const std::system_error&) {
      // No thread to be had: the blocks of each step run one after another.
    }
  }
  form->refresh_wide_weights();
  return std::make_unique<CompiledTrainer>(std::move(form));
}

}  // namespace

// The engine is only ever a faster way to the records' results: where it
// cannot have the memory or the thread it needs, the records train.
std::unique_ptr<CompiledTrainer> compile_trainer(const Network& network, const TrainingSet& set,
                                                 const TransferSettings& settings,
                                                 const EngineOptions& options) {
  try {
    return compile(network, set, settings, options);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
