// The write-back: the compiled form's values into the records, every field
// the record engine would have changed.
#include <cassert>

#include "engine/compiled_form.h"
#include "network/rounding.h"

// From the workspace that took the set's last pair last: the forward
// passes of the error put it where the passes of the epoch put it.
void CompiledTrainer::Form::keep_last(bool with_deltas) {
  const Workspace& w = workspaces[last_block];
  assert(w.count > 0 && w.first + w.count == pairs());
  const std::size_t lane = at(w.count - 1);
  for (std::size_t l = 0; l < layers.size(); ++l) {
    LayerForm& layer = layers[l];
    for (int j = 0; j < layer.size; ++j) {
      layer.last_activation[at(j)] = round_to_stored(w.rows(l)[at(j) * kBlock + lane]);
      if (with_deltas && l > 0) layer.last_delta[at(j)] = round_to_stored(w.delta[l][at(j) * kBlock + lane]);
    }
  }
}

// Every slot of every trained layer is written, each once: the slots of
// node j run from first_slot[j] to first_slot[j + 1], and together they
// cover the layer's edges.
void CompiledTrainer::write_back() {
  Form& f = *form_;
  discard_passes_ahead();
  f.stage = Form::Stage::written_back;
  if (f.last_in_workspace) f.keep_last(true);
  f.last_in_workspace = false;
  for (std::size_t l = 0; l < f.layers.size(); ++l) {
    LayerForm& layer = f.layers[l];
    [[maybe_unused]] std::size_t written = 0;
    for (int j = 0; j < layer.size; ++j) {
      Node* node = layer.nodes[at(j)];
      if (f.activations_unwritten) node->activation = layer.last_activation[at(j)];
      if (l == 0) continue;
      if (f.deltas_unwritten) node->delta = layer.last_delta[at(j)];
      if (!f.edges_unwritten) continue;
      const double* row = layer.gradient_row(j);
      node->threshold = layer.threshold[at(j)];
      node->threshold_gradient = round_to_stored(layer.threshold_gradient_of(j));
      for (int s = layer.first_slot[at(j)]; s < layer.first_slot[at(j) + 1]; ++s) {
        const std::size_t slot = at(s);
        Edge* edge = layer.edge[slot];
        edge->weight = layer.weight[slot];
        edge->previous_weight = layer.previous_weight[slot];
        edge->change = layer.change[slot];
        edge->previous_change = layer.previous_change[slot];
        edge->gradient = round_to_stored(row[layer.source[slot]]);
        assert(slot == written);
        ++written;
      }
    }
    assert(l == 0 || !f.edges_unwritten || written == layer.edge.size());
  }
}
