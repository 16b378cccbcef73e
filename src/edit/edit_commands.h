// src/edit, a command folder: changing the network in memory by hand and
// showing it. It stands on state, network and text.
//
// Main-menu command "e": the edit-and-view menu, and its two node commands.
// The edge commands live in edge_commands.h, the listings in views.h.
#pragma once

#include "state/state.h"
#include "text/console.h"

// Refuses without a network; otherwise loops until "q".
void edit_and_view_menu(SimulatorState& state, Console& console);

// "n": appends a node to the end of a layer, optionally joined to every node
// of the neighbouring layers with random weights (outgoing edges drawn
// first, incoming ones after).
void add_node(SimulatorState& state, Console& console);

// "r": takes the last node of a layer out of the network. Edges the
// unlinking cannot reach (from the last layer into the node, from the node
// into the first layer, a second edge between the same two nodes) stay, so
// the node record stays valid while the network lives.
void remove_node(SimulatorState& state, Console& console);
