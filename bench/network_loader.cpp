/*
 * Reads a network file into a SimulatorState: a header of layer count and learning parameters,
 * then for each layer a count line followed by one line per node, then edge lines until the end of
 * the file. The two helpers turn a failed or out-of-range read into false instead of a value.
 * Nodes are created before their lines are read, so each line fills a node in place. Edges find
 * their ends by layer and node number.
 */
#include "network_loader.h"

#include <cstdint>

#include "storage/text_reader.h"

namespace {

bool read_int16(TextReader& file, std::int16_t& value) {
  const auto read = file.read_integer();
  // The range check comes before the narrowing cast, so a read of 40000 fails rather than wrapping
  // to a negative number.
  if (!read || *read < INT16_MIN || *read > INT16_MAX) return false;
  value = static_cast<std::int16_t>(*read);
  return true;
}

bool read_float(TextReader& file, float& value) {
  const auto read = file.read_real();
  if (!read) return false;
  value = *read;
  return true;
}

}  // namespace

bool load_network_for_bench(const std::string& path, SimulatorState& state) {
  std::optional<TextReader> opened = TextReader::open(path);
  if (!opened) return false;
  TextReader& file = *opened;
  std::int16_t layers = 0;
  if (!read_int16(file, layers) || layers < 1) return false;
  // These read straight into the state, so a failure partway leaves the earlier fields already
  // changed.
  if (!read_float(file, state.eta) || !read_float(file, state.alpha) || !read_int16(file, state.epochs_run) ||
      !read_int16(file, state.symmetric) || !read_float(file, state.amplitude) ||
      !read_float(file, state.eta_increase_rate) || !read_float(file, state.eta_bound)) {
    return false;
  }
  file.skip_line();
  state.symmetry_text = state.symmetric != 0 ? "ON" : "OFF";
  state.layer_count = layers;
  // From here a failure leaves the state holding a partly built network.
  state.network.clear();
  create_layers(state.network, layers);
  for (Layer* layer = state.network.first_layer; layer != nullptr; layer = layer->next) {
    std::int16_t nodes = 0;
    if (!read_int16(file, nodes) || nodes < 0) return false;
    // The initial values are overwritten by the node lines read just below.
    append_nodes(state.network, layer, nodes, state.initial_threshold, state.initial_activation);
    file.skip_line();
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      if (!read_int16(file, node->layer_number) || !read_int16(file, node->number) ||
          !read_float(file, node->activation) || !read_float(file, node->threshold)) {
        return false;
      }
      file.skip_line();
    }
  }
  file.skip_line();
  while (!file.at_end_of_file()) {
    std::int16_t source_layer = 0, source_node = 0, target_node = 0, target_layer = 0;
    float weight = 0.0f;
    if (!read_int16(file, source_layer) || !read_int16(file, source_node) || !read_float(file, weight) ||
        !read_int16(file, target_node) || !read_int16(file, target_layer)) {
      return false;
    }
    // An edge line that names a node which does not exist fails the whole load.
    Node* target = find_node(state.network, target_layer, target_node);
    Node* source = find_node(state.network, source_layer, source_node);
    if (target == nullptr || source == nullptr) return false;
    create_edge(state.network, source, target)->weight = weight;
    file.skip_line();
  }
  state.network_defined = true;
  state.network_name = path;
  return true;
}
