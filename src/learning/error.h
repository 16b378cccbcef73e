// The error measure: how far the network's outputs lie from the targets of
// the training set. Numeric only; the commands show its refusal screen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_options.h"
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
//
// Measured by the compiled engine when it can vouch for the bits (see
// engine/compiled_trainer.h), on the records otherwise.
float compute_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options = {});

// The same measure, always walking the records.
float compute_error_on_records(const Network& network, const TrainingSet& set,
                               const TransferSettings& settings);

// The same on the records, and then every activation back as it was: a
// look at the error that leaves no trace in the network.
float compute_error_keeping_activations(Network& network, const TrainingSet& set,
                                        const TransferSettings& settings);
