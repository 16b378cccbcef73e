// The three read-only listings of the edit-and-view menu: every edge with
// its weight ("w"), every node with its activation and threshold ("a"), and
// the training set ("t"). They change nothing.
#pragma once

#include "state/state.h"
#include "text/console.h"

// Edges leaving every layer but the last, in list order; pauses every 20
// rows, the empty line that opens a layer's block counting as a row.
void view_weights(const SimulatorState& state, Console& console);
void view_activations(const SimulatorState& state, Console& console);
// Eight values to a line; pauses after a screenful of pairs unless the last
// pair has been shown.
void view_training_set(const SimulatorState& state, Console& console);
