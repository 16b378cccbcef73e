// Main-menu commands that make and keep networks: "b" builds or loads one,
// "s" saves the network in memory under a typed name. The steps of "b" are
// declared too, so that each can be driven on its own.
#pragma once

#include "text/console.h"
#include "state/state.h"

// "b": offers to save the network in memory, then loads or builds a new one
// in its place. When the offered save fails the command ends after the
// failure screen and the network stays, with its name and parameters.
void build_or_load_network(SimulatorState& state, Console& console);
void save_network_command(SimulatorState& state, Console& console);

// Asks for the number of layers and the nodes of each, and creates them in
// the (empty) network. Sets layer_count to the number typed and
// network_defined to whether there is at least one layer. A count that is
// not a number, or beyond 16 bits, is discarded with the rest of its line
// and asked for again.
void ask_layers(SimulatorState& state, Console& console);

// Joins every node of each layer to every node of the next, drawing one
// weight per edge: layer pairs from the first, source nodes in order, and
// for each source the target nodes in order.
void connect_all_random(SimulatorState& state);

// Asks for a file name and loads the network in it; the name becomes the
// network's name. A file that cannot be opened or does not hold a network
// leaves none: network_defined false, the name "empty", epochs_run 0.
void open_network_file(SimulatorState& state, Console& console);

// Saves the network under its present name; a failure is shown with its
// pause. name_line_pending: the rest of the line that held a typed name is
// still unread, and the pause discards it before it waits. False when the
// save failed.
bool write_network(SimulatorState& state, Console& console, bool name_line_pending);
