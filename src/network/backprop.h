// The learning rule on the records: batch back-propagation of error with a
// momentum term and an adaptive learning rate, walking the linked nodes and
// edges. Numeric only: nothing here prints or reads the keyboard. Training
// runs it through the engine's front (engine/training_engine.h), which may
// run the compiled engine instead for the same bits.
//
// The trained layers are every layer but the first. Training reads and
// changes only their nodes and the edges in those nodes' incoming lists.
// Stored reals are single precision; each formula is worked in double from
// single-precision operands and rounded where it is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "network/learning_parameters.h"
#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"

// Puts the targets into the last layer's delta fields, node by node, and
// stops at the shorter of the two lists.
void present_targets(const Network& network, const std::vector<float>& targets);

// After the forward pass of one pair, with its targets in the last layer's
// deltas: the output deltas (target - y) * slope(y), then the hidden deltas
// from the layer before the last towards the second, each the sum over the
// outgoing list of weight * target delta times slope(y). Every delta is
// added to its node's threshold_gradient and delta * source activation to
// each incoming edge's gradient. The difference target - y is not rounded,
// only the product; the hidden sum is rounded after every edge.
void backpropagate_pattern(const Network& network, float amplitude);

// Once per epoch, layers from the last towards the second, nodes in list
// order, edges in incoming order:
//   step = eta * gradient + alpha * (weight - previous_weight), rounded;
//   previous_change = change, change = step;
//   previous_weight = weight, weight = weight + step;
// then threshold = threshold + eta * threshold_gradient (no momentum).
// The accumulators are left for clear_accumulators_and_adapt to clear.
void update_weights(const Network& network, float eta, float alpha);

// Sets the accumulators of the trained layers to 0: every trained node's
// threshold_gradient and the gradient of each edge in its incoming list.
void clear_accumulators(const Network& network);

// In one walk over the trained edges: clears the accumulators as
// clear_accumulators does, and measures dot, the single-precision sum of
// change * previous_change over every trained edge. Then eta and alpha adapt
// to it (adapt_to_dot_product in learning_parameters.h) and
// previous_dot_product becomes dot.
void clear_accumulators_and_adapt(const Network& network, LearningParameters& parameters,
                                  float& previous_dot_product);

// Forward and backward pass of every pair in list order, accumulating.
void accumulate_epoch(const Network& network, const TrainingSet& set, const TransferSettings& settings);

// The same passes measuring the error on the way: after each pair's forward
// pass its squared errors are added as compute_error_on_records adds them
// (error_measure.h), and the answer is that measure of the weights as they
// stand, with every field as accumulate_epoch leaves it. For a network of
// at least two layers.
float accumulate_epoch_measuring_error(const Network& network, const TrainingSet& set,
                                       const TransferSettings& settings);

// One whole epoch: accumulate, update_weights, clear_accumulators_and_adapt.
void run_epoch(const Network& network, const TrainingSet& set, const TransferSettings& settings,
               LearningParameters& parameters, float& previous_dot_product);
