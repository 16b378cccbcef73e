// The error measure on the records: how far the network's outputs lie from
// the targets of the training set, walking the linked records pair by pair.
// The commands measure through the engine's front (engine/training_engine.h),
// which gives the same bits.
#pragma once

#include <vector>

#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"

// Puts the values on the first layer's activations, node by node in list
// order, and stops at the shorter of the two lists: surplus values are
// ignored, surplus nodes keep what they had.
void present_inputs(const Network& network, const std::vector<float>& inputs);

// Half the sum of squares over every pair and output, not a mean and not a
// root, though the dialogues call it the rms error. Each pair is propagated
// forward; targets pair with the last layer's nodes by position and the
// shorter list ends the pairing. Each square is rounded to single precision
// and added to a single-precision sum in pair order, then in node order; the
// halving is rounded once more.
//
// Leaves every node with the activations of the last pair; changes nothing
// that training reads (deltas, weights, thresholds, accumulators).
float compute_error_on_records(const Network& network, const TrainingSet& set,
                               const TransferSettings& settings);

// The square of one pair's outputs against its targets, added to sum as
// compute_error_on_records adds it (after the pair's forward pass), and the
// halving at the end: for walks that measure on the way.
void add_squared_errors(const Network& network, const std::vector<float>& targets, float& sum);
float half_of(float sum);

// compute_error_on_records, and then every activation back as it was: a
// look at the error that leaves no trace in the network.
float compute_error_keeping_activations(const Network& network, const TrainingSet& set,
                                        const TransferSettings& settings);
