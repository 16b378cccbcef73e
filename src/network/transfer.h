// The sigmoid transfer function, its slope as back-propagation uses it, and
// the forward pass that recomputes every activation after the first layer.
#pragma once

#include <cstdint>

#include "network/network.h"

// The transfer function's settings, as the state keeps them and as every
// pass reads them, with the values a session starts with.
struct TransferSettings {
  float amplitude = 1.0f;      // M; never 0, every output divides by it
  std::int16_t symmetric = 0;  // nonzero: shifted down by M/2; a file may hold 2, kept as it is
};

// M / (1 + e^(-x/M)), shifted down by M/2 when symmetric is nonzero.
// Rounded after -(x/M), after e^t + 1, after 1/d, after the shift and after
// the final product.
float transfer(float x, float amplitude, std::int16_t symmetric);

// (y/M)(1 - y/M) for an output y, whatever the symmetry; rounded once.
float transfer_slope(float y, float amplitude);

// Layers from the second on, nodes in list order: a single-precision sum over
// the incoming list (newest edge first), rounded after each edge, plus the
// threshold, through the transfer function. The first layer is the input.
void forward_pass(const Network& network, const TransferSettings& settings);
