// A second, deliberately plain implementation of batch back-propagation for
// fully connected layered networks, on arrays instead of linked records.
// Tests train the real network and this one side by side and compare bits.
//
// It stores single precision and rounds where the simulator does, and it
// walks every sum in the order the simulator's lists give for a network made
// by connect_fully: a node's incoming edges from the last source node to the
// first, its outgoing edges from the last target node to the first.
#pragma once

#include <vector>

#include "network/network.h"
#include "network/training_set.h"

struct ReferenceNet {
  std::vector<int> sizes;
  // weight[l][i][j]: from node i of layer l to node j of layer l + 1 (from 0).
  std::vector<std::vector<std::vector<float>>> weight, previous_weight, change, previous_change, gradient;
  std::vector<std::vector<float>> threshold, threshold_gradient, activation, delta;
  float eta = 0.01f, alpha = 0.0f, eta_bound = 0.7f, eta_increase_rate = 0.01f;
  float amplitude = 1.0f;
  bool symmetric = false;

  // The weights in connect_fully's order (source by source, target by target).
  ReferenceNet(std::vector<int> layer_sizes, const std::vector<float>& weights);

  float error(const TrainingSet& set);
  void epoch(const TrainingSet& set);  // accumulate, update, no adaptation
  // Clears the accumulators; returns the sum of change * previous_change.
  float dot_product();
  float adapt(float previous_dot_product);  // returns the new dot product
};

// The real network's edge from node i of layer l to node j of layer l + 1,
// counted from 0 as in ReferenceNet.
const Edge& edge_between(const Network& network, int l, int i, int j);
