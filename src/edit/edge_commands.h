// The edge commands of the edit-and-view menu: "e" adds an edge between two
// nodes named by layer and node number, "d" deletes one, "c" changes the
// weight of one. Parallel edges are allowed; the newest is the one deleted
// or changed.
#pragma once

#include "state/state.h"
#include "text/console.h"

void add_edge(SimulatorState& state, Console& console);
void delete_edge(SimulatorState& state, Console& console);
// Matches the target by its layer and node numbers along the source's
// outgoing list, without looking the target up.
void change_edge_weight(SimulatorState& state, Console& console);
