// Networks made in code for tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "network/network.h"

// Layers with the given node counts, no edges, every value 0.
void make_layers(Network& network, std::initializer_list<int> nodes_per_layer);

// Every node of each layer joined to every node of the next, in the order
// the build command makes them; the weights are taken from the list in that
// order (source nodes in order, target nodes in order), previous_weight
// equal to weight.
void connect_fully(Network& network, const std::vector<float>& weights);

// The node, which must exist.
Node& node_at(const Network& network, int layer, int node);
