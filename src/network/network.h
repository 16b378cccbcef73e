// src/network, the ground beside text: the network model, the transfer
// function, the learning rule's parameters and the random generator; it
// includes no other folder and prints nothing.
//
// The network in memory: layers of nodes, nodes joined by edges, and the
// list operations the rest of the program uses. Layers and nodes lie in
// creation order and are numbered from 1; every edge list runs from the
// newest edge to the oldest, which fixes the order of the views, the file
// and every sum.
//
// Records are never released while the network lives: an edge that the
// unlinking below cannot reach may still point at a node taken out of its
// layer, so that node stays valid until the whole network is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

struct Edge;
struct Node;

struct Layer {
  std::int16_t number = 0;
  Node* first_node = nullptr;
  Layer* next = nullptr;
  Layer* previous = nullptr;
};

struct Node {
  std::int16_t number = 0;
  std::int16_t layer_number = 0;
  float threshold = 0.0f;
  float activation = 0.0f;
  float delta = 0.0f;               // holds the target in the last layer until back-propagation
  float threshold_gradient = 0.0f;  // sum of the node's deltas over the epoch
  Node* next = nullptr;
  Edge* outgoing = nullptr;  // edges whose source is this node, newest first
  Edge* incoming = nullptr;  // edges whose target is this node, newest first
};

struct Edge {
  float weight = 0.0f;
  float previous_weight = 0.0f;
  float change = 0.0f;
  float previous_change = 0.0f;
  float gradient = 0.0f;  // sum over the epoch of target delta times source activation
  Node* source = nullptr;
  Node* target = nullptr;
  Edge* next_outgoing = nullptr;
  Edge* next_incoming = nullptr;
};

// Owns every record of one network; dropping the network drops them all.
class Network {
 public:
  Network() = default;
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  Network(Network&&) = default;
  Network& operator=(Network&&) = default;

  Layer* first_layer = nullptr;

  Layer* new_layer() { return &layers_.emplace_back(); }
  Node* new_node() { return &nodes_.emplace_back(); }
  Edge* new_edge() { return &edges_.emplace_back(); }

  // Drops every record; first_layer becomes null.
  void clear();

  // How many records of each kind exist; drop_since takes back the records
  // made after the mark, which must no longer be linked anywhere. A change
  // that runs out of memory half way undoes itself with these.
  struct Mark {
    std::size_t layers = 0;
    std::size_t nodes = 0;
    std::size_t edges = 0;
  };
  Mark mark() const { return {layers_.size(), nodes_.size(), edges_.size()}; }
  void drop_since(const Mark& mark);

 private:
  std::deque<Layer> layers_;
  std::deque<Node> nodes_;
  std::deque<Edge> edges_;
};

// Layers 1 to count after first_layer is replaced; nothing when count < 1.
void create_layers(Network& network, int count);

// Appends count nodes to the end of the layer, numbered on from the nodes it
// has, with the given start values.
void append_nodes(Network& network, Layer* layer, int count, float initial_threshold,
                  float initial_activation);

// A new edge at the front of the target's incoming and the source's outgoing
// list; every value 0.
Edge* create_edge(Network& network, Node* source, Node* target);

// One edge from the node to each node of the layer, in the layer's order,
// each weight (and previous_weight) drawn in that order.
void connect_node_to_layer(Network& network, Node* node, Layer* layer,
                           const std::function<float()>& draw_weight);

// Connects a node fully to the layers beside it: first one edge to each node
// of next, in its order, with weight and previous_weight drawn, then one
// edge from each node of previous, in its order, with only the weight drawn.
// Either layer may be null. Every edge record is made before the first is
// linked or drawn: when memory runs out the records made are dropped, the
// network is as it was and no weight has been drawn.
void connect_node_both_ways(Network& network, Node* node, Layer* next, Layer* previous,
                            const std::function<float()>& draw_weight);

// The first node with that number in the first layer with that number.
Node* find_node(const Network& network, int layer_number, int node_number);

int count_layers(const Network& network);
int count_nodes(const Node* first_node);
// These three answer 0 or null when there is no layer.
int count_input_nodes(const Network& network);
int count_output_nodes(const Network& network);
Layer* last_layer(const Network& network);

// Takes the edges into (out of) the node from their sources' outgoing
// (targets' incoming) lists: one per node of every layer but the last
// (first). The node's own lists stay as they are.
void unlink_edges_into(const Network& network, Node* node);
void unlink_edges_from(const Network& network, Node* node);

// Unlink the first edge from source (to target) in the node's incoming
// (outgoing) list; the edge's other list is not touched.
void remove_incoming_from(Node* node, const Node* source);
void remove_outgoing_to(Node* node, const Node* target);
