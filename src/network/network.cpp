// The network records and their list operations.
#include "network/network.h"

#include <vector>

void Network::clear() {
  // first_layer is reset along with the record stores, so the network does not keep naming a layer
  // that clear has dropped.
  first_layer = nullptr;
  layers_.clear();
  nodes_.clear();
  edges_.clear();
}

// Records made before the mark stay; any record made after it is popped. Links into popped records
// are not undone here, so a caller must drop them before linking them anywhere, as
// connect_node_both_ways does.
void Network::drop_since(const Mark& mark) {
  while (edges_.size() > mark.edges) edges_.pop_back();
  while (nodes_.size() > mark.nodes) nodes_.pop_back();
  while (layers_.size() > mark.layers) layers_.pop_back();
}

void create_layers(Network& network, int count) {
  Layer* previous = nullptr;
  // Layers are numbered from 1 and linked both ways; a count of 0 or less creates nothing and
  // leaves first_layer as it was.
  for (int i = 1; i <= count; ++i) {
    Layer* layer = network.new_layer();
    layer->number = static_cast<std::int16_t>(i);
    if (previous == nullptr) {
      network.first_layer = layer;
    } else {
      layer->previous = previous;
      previous->next = layer;
    }
    previous = layer;
  }
}

void append_nodes(Network& network, Layer* layer, int count, float initial_threshold,
                  float initial_activation) {
  // Existing nodes are counted so that new ones continue the numbering at the tail: a layer with 3
  // nodes given 2 more gets nodes 4 and 5.
  int existing = 0;
  Node* last = nullptr;
  for (Node* node = layer->first_node; node != nullptr; node = node->next) {
    ++existing;
    last = node;
  }
  for (int j = 1; j <= count; ++j) {
    Node* node = network.new_node();
    node->threshold = initial_threshold;
    node->activation = initial_activation;
    node->number = static_cast<std::int16_t>(existing + j);
    node->layer_number = layer->number;
    if (last == nullptr) {
      layer->first_node = node;
    } else {
      last->next = node;
    }
    last = node;
  }
}

namespace {

// A new edge record at the front of the target's incoming and the source's
// outgoing list.
void link_edge(Edge* edge, Node* source, Node* target) {
  edge->source = source;
  edge->target = target;
  // Each edge is put at the head of both lists, so every list walk meets the newest edge first.
  edge->next_incoming = target->incoming;
  target->incoming = edge;
  edge->next_outgoing = source->outgoing;
  source->outgoing = edge;
}

}  // namespace

Edge* create_edge(Network& network, Node* source, Node* target) {
  Edge* edge = network.new_edge();
  link_edge(edge, source, target);
  return edge;
}

void connect_node_to_layer(Network& network, Node* node, Layer* layer,
                           const std::function<float()>& draw_weight) {
  for (Node* target = layer->first_node; target != nullptr; target = target->next) {
    Edge* edge = create_edge(network, node, target);
    // draw_weight is called once per target in list order. Weight and previous_weight start equal,
    // so the first momentum term is zero.
    const float weight = draw_weight();
    edge->weight = weight;
    edge->previous_weight = weight;
  }
}

void connect_node_both_ways(Network& network, Node* node, Layer* next, Layer* previous,
                            const std::function<float()>& draw_weight) {
  // The edge count is known before anything is allocated, so every record can be made before any
  // link is touched.
  const int outgoing = next != nullptr ? count_nodes(next->first_node) : 0;
  const int incoming = previous != nullptr ? count_nodes(previous->first_node) : 0;
  const Network::Mark mark = network.mark();
  std::vector<Edge*> edges;
  try {
    edges.reserve(static_cast<std::size_t>(outgoing) + static_cast<std::size_t>(incoming));
    for (int i = 0; i < outgoing + incoming; ++i) edges.push_back(network.new_edge());
  } catch (...) {
    // If any allocation fails, the records made so far are popped and the exception goes on to the
    // caller; the network is then exactly as it was.
    network.drop_since(mark);
    throw;
  }
  // Nothing below allocates.
  auto edge = edges.begin();
  // Outgoing edges are linked and weighted first, then incoming ones, so draw_weight is called for
  // the next layer's nodes before the previous layer's.
  if (next != nullptr) {
    for (Node* target = next->first_node; target != nullptr; target = target->next) {
      Edge* made = *edge++;
      link_edge(made, node, target);
      const float weight = draw_weight();
      made->weight = weight;
      made->previous_weight = weight;
    }
  }
  if (previous != nullptr) {
    for (Node* source = previous->first_node; source != nullptr; source = source->next) {
      Edge* made = *edge++;
      link_edge(made, source, node);
      made->weight = draw_weight();
    }
  }
}

Node* find_node(const Network& network, int layer_number, int node_number) {
  Layer* layer = network.first_layer;
  while (layer != nullptr && layer->number != layer_number) layer = layer->next;
  // Returns nullptr when no layer or node carries the number; if numbers repeat, the first match
  // in list order wins.
  if (layer == nullptr) return nullptr;
  Node* node = layer->first_node;
  while (node != nullptr && node->number != node_number) node = node->next;
  return node;
}

int count_layers(const Network& network) {
  int count = 0;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) ++count;
  return count;
}

int count_nodes(const Node* first_node) {
  int count = 0;
  for (const Node* node = first_node; node != nullptr; node = node->next) ++count;
  return count;
}

int count_input_nodes(const Network& network) {
  return network.first_layer == nullptr ? 0 : count_nodes(network.first_layer->first_node);
}

int count_output_nodes(const Network& network) {
  const Layer* last = last_layer(network);
  return last == nullptr ? 0 : count_nodes(last->first_node);
}

Layer* last_layer(const Network& network) {
  Layer* layer = network.first_layer;
  if (layer == nullptr) return nullptr;
  while (layer->next != nullptr) layer = layer->next;
  return layer;
}

void unlink_edges_into(const Network& network, Node* node) {
  // The last layer is skipped as a source. In each source's list, only the first edge found to the
  // node is unlinked, and its record stays in the network's storage.
  for (Layer* layer = network.first_layer; layer != nullptr && layer->next != nullptr;
       layer = layer->next) {
    for (Node* source = layer->first_node; source != nullptr; source = source->next) {
      remove_outgoing_to(source, node);
    }
  }
}

void unlink_edges_from(const Network& network, Node* node) {
  if (network.first_layer == nullptr) return;
  // The walk starts at the second layer, so nodes of the first layer are never examined as
  // targets.
  for (Layer* layer = network.first_layer->next; layer != nullptr; layer = layer->next) {
    for (Node* target = layer->first_node; target != nullptr; target = target->next) {
      remove_incoming_from(target, node);
    }
  }
}

void remove_incoming_from(Node* node, const Node* source) {
  // Walking a pointer to the link lets the head be removed with no special case; only the first
  // matching edge goes, and nothing changes when none matches.
  Edge** link = &node->incoming;
  while (*link != nullptr && (*link)->source != source) link = &(*link)->next_incoming;
  if (*link != nullptr) *link = (*link)->next_incoming;
}

void remove_outgoing_to(Node* node, const Node* target) {
  Edge** link = &node->outgoing;
  while (*link != nullptr && (*link)->target != target) link = &(*link)->next_outgoing;
  if (*link != nullptr) *link = (*link)->next_outgoing;
}
