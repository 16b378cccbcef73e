/*
 * Builds test networks in code: make_layers sets up the layers and nodes, connect_fully adds the
 * edges, and node_at looks nodes up by number.
 */
#include "support/network_builder.h"

#include <cassert>
#include <cstddef>
#include <stdexcept>

void make_layers(Network& network, std::initializer_list<int> nodes_per_layer) {
  // Cleared first, so a network reused across cases holds only the new layers.
  network.clear();
  create_layers(network, static_cast<int>(nodes_per_layer.size()));
  Layer* layer = network.first_layer;
  for (int count : nodes_per_layer) {
    append_nodes(network, layer, count, 0.0f, 0.0f);
    layer = layer->next;
  }
}

void connect_fully(Network& network, const std::vector<float>& weights) {
  std::size_t next = 0;
  for (Layer* layer = network.first_layer; layer != nullptr && layer->next != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      // The lambda hands out the next listed weight at each call and throws once the list runs
      // out; weights left over are ignored.
      connect_node_to_layer(network, node, layer->next, [&] {
        if (next >= weights.size()) throw std::out_of_range("connect_fully: too few weights");
        return weights[next++];
      });
    }
  }
}

Node& node_at(const Network& network, int layer, int node) {
  Node* found = find_node(network, layer, node);
  if (found == nullptr) throw std::out_of_range("node_at: no such node");
  return *found;
}
