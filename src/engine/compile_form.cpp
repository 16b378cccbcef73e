// Compiling a network into its compiled form, or refusing it.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/compiled_form.h"

namespace {

bool finite_values(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Where each node sits: layer and position, both from 0.
using NodePlaces = std::unordered_map<const Node*, std::pair<int, int>>;

// Where each edge of an incoming list sits: its target's layer and its slot
// there.
using EdgeSlots = std::unordered_map<const Edge*, std::pair<int, int>>;

// Starts a run of the node whose runs begin at `first`, unless its last run
// is already from `layer`; then counts the edge in.
void extend_runs(std::vector<Run>& runs, int first, int layer, int slot) {
  if (runs.size() == at(first) || runs.back().layer != layer) runs.push_back({layer, slot, 0});
  ++runs.back().count;
}

// The incoming lists of one trained layer into slots; false for an edge
// that does not come from an earlier layer or is not the list owner's, for
// an edge met twice, or for a value that is not a number.
bool compile_incoming(LayerForm& layer, int index, const NodePlaces& places, EdgeSlots& slots) {
  layer.first_slot.push_back(0);
  layer.first_run.push_back(0);
  for (int j = 0; j < layer.size; ++j) {
    Node* node = layer.nodes[at(j)];
    if (std::isnan(node->threshold)) return false;
    layer.threshold.push_back(node->threshold);
    for (Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
      const auto place = places.find(edge->source);
      if (edge->target != node || place == places.end() || place->second.first >= index) return false;
      const int slot = static_cast<int>(layer.edge.size());
      if (!slots.emplace(edge, std::make_pair(index, slot)).second) return false;
      if (std::isnan(edge->weight) || std::isnan(edge->previous_weight) || std::isnan(edge->change) ||
          std::isnan(edge->previous_change)) {
        return false;
      }
      extend_runs(layer.runs, layer.first_run.back(), place->second.first, slot);
      layer.source_node.push_back(place->second.second);
      layer.edge.push_back(edge);
      layer.weight.push_back(edge->weight);
      layer.previous_weight.push_back(edge->previous_weight);
      layer.change.push_back(edge->change);
      layer.previous_change.push_back(edge->previous_change);
    }
    // A node without edges still sums, to 0, over the layer before.
    if (layer.runs.size() == at(layer.first_run.back())) {
      layer.runs.push_back({index - 1, static_cast<int>(layer.edge.size()), 0});
    }
    layer.first_slot.push_back(static_cast<int>(layer.edge.size()));
    layer.first_run.push_back(static_cast<int>(layer.runs.size()));
  }
  return true;
}

// The outgoing lists of the layers between the first and the last, which
// the hidden deltas walk: together they must hold exactly the incoming
// edges that come from those layers, each in its own source's list.
bool compile_outgoing(std::vector<LayerForm>& layers, const NodePlaces& places, const EdgeSlots& slots) {
  std::vector<std::vector<bool>> seen(layers.size());
  std::size_t from_hidden = 0, walked = 0;
  for (std::size_t l = 1; l < layers.size(); ++l) {
    seen[l].assign(layers[l].edge.size(), false);
    for (const Run& run : layers[l].runs) {
      if (run.layer >= 1) from_hidden += at(run.count);
    }
  }
  for (std::size_t h = 1; h + 1 < layers.size(); ++h) {
    LayerForm& layer = layers[h];
    layer.first_out_run.push_back(0);
    for (int s = 0; s < layer.size; ++s) {
      Node* node = layer.nodes[at(s)];
      for (Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        const auto slot = slots.find(edge);
        if (edge->source != node || slot == slots.end()) return false;
        const auto [target_layer, k] = slot->second;
        if (seen[at(target_layer)][at(k)]) return false;
        seen[at(target_layer)][at(k)] = true;
        extend_runs(layer.out_runs, layer.first_out_run.back(), target_layer, static_cast<int>(layer.out_slot.size()));
        layer.out_target.push_back(places.at(edge->target).second);
        layer.out_slot.push_back(k);
      }
      // A node without edges out sums, to 0, over the layer after.
      if (layer.out_runs.size() == at(layer.first_out_run.back())) {
        layer.out_runs.push_back({static_cast<int>(h) + 1, static_cast<int>(layer.out_slot.size()), 0});
      }
      layer.first_out_run.push_back(static_cast<int>(layer.out_runs.size()));
    }
    walked += layer.out_slot.size();
  }
  return walked == from_hidden;
}

// A trained layer's sources: the layer before and every earlier layer its
// edges come from, in order; each slot's column in the gradient rows.
void assign_columns(LayerForm& layer, int index, const std::vector<LayerForm>& layers) {
  std::vector<bool> drawn(at(index), false);
  drawn[at(index - 1)] = true;
  for (const Run& run : layer.runs) drawn[at(run.layer)] = true;
  std::vector<int> column(at(index), 0);
  for (int l = 0; l < index; ++l) {
    if (!drawn[at(l)]) continue;
    layer.source_layers.push_back(l);
    layer.first_column.push_back(layer.sources);
    column[at(l)] = layer.sources;
    layer.sources += layers[at(l)].size;
  }
  layer.source.resize(layer.source_node.size());
  for (const Run& run : layer.runs) {
    for (int slot = run.first; slot < run.first + run.count; ++slot) {
      layer.source[at(slot)] = column[at(run.layer)] + layer.source_node[at(slot)];
    }
  }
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

// What no network can change: the engine is wanted, there are pairs, and
// the amplitude is a number every output can be divided by.
bool worth_compiling(const TrainingSet& set, const TransferSettings& settings, const EngineOptions& options) {
  return options.compiled && !set.empty() && std::isfinite(settings.amplitude) && settings.amplitude != 0.0f;
}

// The layers and their nodes in list order, each node's place noted; false
// for a node met twice, an empty layer or a network of fewer than two.
bool place_nodes(const Network& network, std::vector<LayerForm>& layers, NodePlaces& places) {
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    LayerForm& compiled = layers.emplace_back();
    const int index = static_cast<int>(layers.size()) - 1;
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      if (!places.emplace(node, std::make_pair(index, compiled.size)).second) return false;
      compiled.nodes.push_back(node);
      ++compiled.size;
    }
    if (compiled.size == 0) return false;
  }
  return layers.size() >= 2;
}

// Every pair's vectors as long as their layers, and finite.
bool pairs_match(const TrainingSet& set, const std::vector<LayerForm>& layers) {
  for (const TrainingPair& pair : set) {
    if (pair.inputs.size() != at(layers.front().size) || pair.targets.size() != at(layers.back().size)) {
      return false;
    }
    if (!finite_values(pair.inputs) || !finite_values(pair.targets)) return false;
  }
  return true;
}

// Every trained layer's incoming lists into slots, then the outgoing lists
// that the hidden deltas walk.
bool compile_edges(std::vector<LayerForm>& layers, const NodePlaces& places) {
  EdgeSlots slots;
  for (std::size_t l = 1; l < layers.size(); ++l) {
    if (!compile_incoming(layers[l], static_cast<int>(l), places, slots)) return false;
  }
  return compile_outgoing(layers, places, slots);
}

// The rows each layer keeps beside its slots: the gradient rows, their
// width, the last pair's values, the weights as the kernels read them.
void size_rows(std::vector<LayerForm>& layers) {
  for (std::size_t l = 0; l < layers.size(); ++l) {
    LayerForm& layer = layers[l];
    layer.last_activation.assign(at(layer.size), 0.0f);
    if (l == 0) continue;
    assign_columns(layer, static_cast<int>(l), layers);
    layer.thresholds_apart = layer.sources % kLanesPerVector == 0;
    layer.width = round_up(layer.sources + (layer.thresholds_apart ? 0 : 1), kLanesPerVector);
    assert(layer.width % kLanesPerVector == 0 && layer.width >= layer.sources);
    if (layer.thresholds_apart) layer.threshold_gradient.assign(at(round_up(layer.size, kLanesPerVector)), 0.0);
    layer.wide_weight.resize(layer.weight.size());
    layer.gradient.assign(at(layer.size) * at(layer.width), 0.0);
    layer.last_delta.assign(at(layer.size), 0.0f);
    layer.out_weight.resize(layer.out_slot.size());
  }
}

// One thread, or two for an epoch long enough to share: 1 or 2.
int choose_threads(const std::vector<LayerForm>& layers, const TrainingSet& set, const EngineOptions& options) {
  double work = 0.0;
  for (const LayerForm& layer : layers) work += static_cast<double>(layer.edge.size());
  work *= static_cast<double>(set.size());
  int threads = options.threads;
  if (threads == 0) {
    threads = work >= kWorkForTwoThreads && set.size() > at(kBlock) && std::thread::hardware_concurrency() > 1 ? 2 : 1;
  }
  return std::clamp(threads, 1, 2);
}

// The gradient rows in shares: a whole layer each for one thread, a few
// rows each for two.
void share_rows(CompiledTrainer::Form& form, int threads) {
  const std::vector<LayerForm>& layers = form.layers;
  for (std::size_t l = 1; l < layers.size(); ++l) {
    const int share = threads > 1 ? kRowsPerShare : layers[l].size;
    for (int begin = 0; begin < layers[l].size; begin += share) {
      form.row_shares.push_back({l, begin, std::min(layers[l].size, begin + share)});
    }
  }
}

// Workspaces up to `count`, one per block of a step and set; the inputs'
// rows and the targets only where they are not laid out for the whole set.
// Answers the bytes of one.
double make_workspaces(CompiledTrainer::Form& form, int count, bool inputs_laid_out) {
  const std::vector<LayerForm>& layers = form.layers;
  const std::size_t made = form.workspaces.size();
  form.workspaces.resize(at(count));
  double bytes = 0.0;
  for (std::size_t i = made; i < form.workspaces.size(); ++i) {
    Workspace& w = form.workspaces[i];
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const std::size_t rows = at(layers[l].size) * kBlock;
      w.activation.emplace_back(l > 0 || !inputs_laid_out ? rows : 0, 0.0);
      w.delta.emplace_back(l > 0 ? rows : 0, 0.0);
      const bool apart = l > 0 && layers[l].thresholds_apart;
      w.delta_pairs.emplace_back(apart ? at(round_up(layers[l].size, kLanesPerVector)) * kBlock : 0, 0.0);
      const bool own = l > 1 || (l == 1 && !inputs_laid_out);
      const std::size_t width = at(layers[l].width);
      Doubles& by_pair = w.by_pair.emplace_back(own ? kBlock * width : 0, 0.0);
      if (!own || apart) continue;
      // The column that feeds the threshold gradient: delta times 1.
      for (std::size_t p = 0; p < kBlock; ++p) by_pair[p * width + at(layers[l].sources)] = 1.0;
    }
    w.targets.assign(inputs_laid_out ? 0 : at(layers.back().size) * kBlock, 0.0);
    w.sums.assign(kBlock, 0.0);
    bytes = static_cast<double>(w.targets.size() + w.sums.size());
    for (const auto* rows : {&w.activation, &w.delta, &w.by_pair, &w.delta_pairs}) {
      for (const Doubles& row : *rows) bytes += static_cast<double>(row.size());
    }
    bytes *= sizeof(double);
  }
  return bytes;
}

// The second thread, if the system has one to give: without it the blocks
// of each step run one after another.
void start_helper(CompiledTrainer::Form& form) {
  try {
    form.helper = std::make_unique<HelperThread>();
  } catch (const std::system_error&) {
  }
}

std::unique_ptr<CompiledTrainer> compile(const Network& network, const TrainingSet& set,
                                         const TransferSettings& settings, const EngineOptions& options) {
  if (!worth_compiling(set, settings, options)) return nullptr;
  auto form = std::make_unique<CompiledTrainer::Form>();
  form->set = &set;
  form->shape = settings;
  form->kernels = &select_kernels(options.kernel);
  NodePlaces places;
  if (!place_nodes(network, form->layers, places) || !pairs_match(set, form->layers) ||
      !compile_edges(form->layers, places)) {
    return nullptr;
  }
  size_rows(form->layers);
  const int threads = choose_threads(form->layers, set, options);
  form->blocks_per_step = threads > 1 ? kBlocksPerStep : 1;
  if (!fits_beside_records(form->layers, form->blocks_per_step)) return nullptr;
  const bool inputs_laid_out = form->lay_out_every_input(options.input_room);
  share_rows(*form, threads);
  const double bytes = make_workspaces(*form, form->blocks_per_step, inputs_laid_out);
  if (threads > 1) start_helper(*form);
  if (form->helper && bytes * form->blocks_per_step <= kRoomForSecondSet) {
    form->sets = 2;
    make_workspaces(*form, 2 * form->blocks_per_step, inputs_laid_out);
  }
  form->ones.assign(kBlock, 1.0);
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
