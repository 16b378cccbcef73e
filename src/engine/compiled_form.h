// The compiled form: the network copied into flat arrays layer by layer,
// and the workspaces that carry blocks of pairs through it (the terms are
// explained in training_engine.h).
//
// Per block of pairs the activations and deltas of every layer are held
// node by node (a row of lanes per node), so that the forward sums and the
// hidden deltas run across pairs; the activations feeding each trained
// layer are also held pair by pair, so that the gradient sums run across
// edges while each stays a running sum over the pairs in their order.
//
// A trained layer draws from the layer before and from any other earlier
// layer some of its edges come from: its sources, those layers' nodes one
// after another in the order of the layers. A node's gradient row holds one
// column per source (a source the node has no edge from gets a column that
// is never read) and one more, fed with 1, for the threshold gradient;
// unless the sources fill whole vectors, when that column would take a
// vector of its own in every row: then the layer's threshold gradients are
// one row of their own, a column per node, fed with the deltas pair by
// pair times 1.
// A node's incoming list is a series of runs, each of consecutive edges
// from one layer, which the forward sum takes one after another; a hidden
// node's outgoing list likewise, runs of edges into one later layer each.
// A network joined layer to layer has one run per node.
//
// compile_form.cpp builds it, compiled_epoch.cpp runs the passes and the
// update on it, write_back.cpp puts it back into the records, and
// compiled_trainer.cpp keeps the trainer's protocol over all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/compiled_trainer.h"
#include "engine/helper_thread.h"
#include "engine/kernels.h"

// The vector width the kernels run at: lane counts, block sizes and
// gradient row widths are multiples of it.
constexpr int kLanesPerVector = 8;

// Pairs per block and thread: enough to keep the vector lanes busy, few
// enough that the rows a node reads stay close in the caches.
constexpr int kBlock = 64;

// Below this many edges x pairs an epoch is too short to share.
constexpr double kWorkForTwoThreads = 1e6;

// With two threads: blocks taken forward and back in one step, and gradient
// rows per share of the work, enough shares for the two to even out.
constexpr int kBlocksPerStep = 4;
constexpr int kRowsPerShare = 8;

// With two threads and workspaces this small for a step, a second set of
// them lets each step's blocks go forward and back while the gradient rows
// take in the step before: one hand-over between the threads per step
// instead of two.
constexpr double kRoomForSecondSet = 1024.0 * 1024;

// The compiled form holds a dense gradient row per node and rows of lanes
// per node and block: for a network with wide layers and few edges that is
// far more than its records. Beyond this many times the records' size and
// a little more, the records train it as they are, at no extra cost.
constexpr double kRoomPerRecordByte = 4.0;
constexpr double kRoomBeyondRecords = 64.0 * 1024 * 1024;

inline int round_up(int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

static_assert(kBlock % kLanesPerVector == 0);
// Shares of rows begin on whole vectors of a row of threshold gradients.
static_assert(kRowsPerShare % kLanesPerVector == 0);

// Doubles on cache-line boundaries, so that rows of 8 lanes do not
// straddle two lines. Not zeroed: the vectors set every value they hold.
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

// Consecutive slots (or outgoing edges) of one node whose other ends lie
// in one layer.
struct Run {
  std::int32_t layer;
  std::int32_t first, count;
};

struct LayerForm {
  std::vector<Node*> nodes;
  int size = 0;

  // Trained layers (all but the first): each node's incoming edges in list
  // order, slots first_slot[j] to first_slot[j + 1], in runs first_run[j]
  // to first_run[j + 1] (at least one per node).
  std::vector<int> source_layers;  // in order, the layer before among them
  std::vector<int> first_column;   // of each source layer in a gradient row
  int sources = 0;                 // the source layers' nodes together
  int width = 0;                   // gradient row: sources, the threshold column, padding to 8
  // The threshold gradients in a row of their own, padded to 8, instead
  // of in a column of each gradient row.
  bool thresholds_apart = false;
  Doubles threshold_gradient;
  std::vector<int> first_slot;
  std::vector<std::int32_t> source;       // the column of each slot's source
  std::vector<std::int32_t> source_node;  // and its place in its own layer
  std::vector<int> first_run;
  std::vector<Run> runs;
  std::vector<Edge*> edge;
  std::vector<float> weight, previous_weight, change, previous_change;
  Doubles wide_weight;  // weight, for the kernels
  std::vector<float> threshold;
  Doubles gradient;  // size rows of width

  // Layers between the first and the last: each node's outgoing edges in
  // list order, as the node of the target's layer and that layer's slot,
  // in runs first_out_run[j] to first_out_run[j + 1] (at least one per node).
  std::vector<std::int32_t> out_target, out_slot;
  std::vector<int> first_out_run;
  std::vector<Run> out_runs;
  Doubles out_weight;

  // The last pair's values, as the records would hold them.
  std::vector<float> last_activation, last_delta;

  double* gradient_row(int j) { return &gradient[at(j) * at(width)]; }
  const double* gradient_row(int j) const { return &gradient[at(j) * at(width)]; }
  double& threshold_gradient_of(int j) {
    return thresholds_apart ? threshold_gradient[at(j)] : gradient_row(j)[sources];
  }
  double threshold_gradient_of(int j) const {
    return thresholds_apart ? threshold_gradient[at(j)] : gradient_row(j)[sources];
  }
};

// One thread's block of pairs, every layer.
struct Workspace {
  std::vector<Doubles> activation;  // per layer, size rows of lanes (the inputs: see input_rows)
  std::vector<Doubles> delta;       // per trained layer, size rows of lanes
  std::vector<Doubles> by_pair;     // per trained layer, lanes rows of its width: its sources
  // Per trained layer with its thresholds apart: the deltas pair by pair,
  // 8 nodes at a time (lanes rows of 8 for nodes 0 to 7, then 8 to 15, ...).
  std::vector<Doubles> delta_pairs;
  // The block's inputs both ways: in activation[0] and by_pair[1], or in
  // the inputs laid out for the whole set.
  const double* input_rows = nullptr;
  const double* input_pairs = nullptr;
  // The block's targets, output rows of lanes: in targets, or in the
  // targets laid out for the whole set.
  const double* target_rows = nullptr;
  Doubles targets;
  Doubles sums;  // one row of lanes
  int first = 0, count = 0, lanes = 0;
  // The pairs whose inputs (and targets) the block holds: the inputs and
  // targets are only ever read, so a set that fits in one step is loaded
  // once for the whole run (when they are not laid out for the whole set
  // anyway).
  int loaded_first = -1;
  bool loaded_targets = false;

  // A layer's activations node by node; a trained layer's sources pair by pair.
  const double* rows(std::size_t l) const { return l == 0 ? input_rows : activation[l].data(); }
  const double* sources(std::size_t l) const { return l == 1 ? input_pairs : by_pair[l].data(); }
};

// Gradient rows begin to end of one trained layer.
struct RowShare {
  std::size_t layer;
  int begin, end;
};


struct CompiledTrainer::Form {
  const TrainingSet* set = nullptr;
  TransferSettings shape{};
  const Kernels* kernels = nullptr;
  std::vector<LayerForm> layers;
  // The blocks of a step, for each set of workspaces: step r takes set
  // r % sets.
  std::vector<Workspace> workspaces;
  int sets = 1, blocks_per_step = 1;
  // The workspace that took the set's last pair last.
  std::size_t last_block = 0;
  std::vector<RowShare> row_shares;  // the gradient rows, in shares
  // Whether the gradient rows held a NaN after the last pass, looked for in
  // each share as it finished.
  std::atomic<bool> gradients_hold_nan{false};
  // Every block's inputs node by node and pair by pair, and its targets,
  // when they fit.
  Doubles input_rows, input_pairs, target_rows;
  Doubles ones;  // kBlock of 1: what the deltas are multiplied by for the thresholds
  std::unique_ptr<HelperThread> helper;
  // Where the trainer stands in its protocol (compiled_trainer.h).
  enum class Stage { between_epochs, passes_ahead, written_back };
  Stage stage = Stage::between_epochs;
  // What the records lack, for write_back: edges, thresholds and
  // accumulators; the last pair's activations (last_activation); its
  // deltas (last_delta).
  bool edges_unwritten = false;
  bool activations_unwritten = false;
  bool deltas_unwritten = false;
  // The last pair's values are still in its workspace, not yet in
  // last_activation and last_delta (the next forward or backward pass would
  // overwrite them).
  bool last_in_workspace = false;

  int pairs() const { return static_cast<int>(set->size()); }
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
  Workspace& workspace(int set_index, int block) {
    return workspaces[at(set_index * blocks_per_step + block)];
  }
  int steps() const { return (pairs() + kBlock * blocks_per_step - 1) / (kBlock * blocks_per_step); }

  // The blocks of step r: consecutive blocks of pairs, in its set of
  // workspaces.
  void assign_blocks(int step);
  void lay_out_inputs(int first, int count, double* rows, double* by_pair) const;
  void lay_out_targets(int first, int count, double* rows) const;
  // The inputs never change: where both their layouts for every block fit
  // in the room, they are laid out once per run and read in place, instead
  // of being laid out in the workspaces block by block every epoch.
  bool lay_out_every_input(double room);
  void load_block(Workspace& w, bool with_targets);
  void forward(Workspace& w);
  void backward(Workspace& w);
  void transpose(Workspace& w);
  // Forward, back and transposed: one block's part of the passes.
  void pass_block(Workspace& w);
  void transpose_deltas(Workspace& w);
  // One share of the gradient rows over the blocks of step r; after the
  // last step, looked over for NaN.
  void accumulate_gradients(const RowShare& share, int step, bool last);
  void keep_last(bool with_deltas);
  bool rows_hold_nan(const RowShare& share) const;
  // Every edge and threshold updated, the gradient rows cleared on the way;
  // answers the dot product of the changes.
  float update(float eta, float alpha);
  float dot_of_changes() const;
  void clear_gradients();
  void refresh_out_weights();
  void refresh_wide_weights();
  void update_and_adapt(LearningParameters& parameters, float& previous_dot_product);
  // Forward, back and into the gradient rows over every pair; with `sum`,
  // the squared errors of the outputs added to it too, pair by pair.
  void passes(float* sum);
  // Forward over every pair, the squared errors summed.
  float forward_passes();
  void add_squares(float& sum, int step) const;
  // The error from the sum of squares and the last pair's activations kept;
  // empty when either holds a NaN.
  std::optional<float> error_of(float sum);
};
