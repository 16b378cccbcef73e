// src/storage, a command folder: the network file and the commands that
// build, load and save networks. It stands on state, network and text.
//
// Main-menu commands that make and keep networks: "b" builds or loads one,
// "s" saves the network in memory under a typed name. The steps of "b" are
// declared too, so that each can be driven on its own.
#pragma once

#include "state/state.h"
#include "text/console.h"

// "b": offers to save the network in memory, then loads or builds a new one
// in its place. When the offered save fails the command ends after the
// failure screen and the network stays, with its name and parameters; so it
// does when the new network does not fit in memory.
void build_or_load_network(SimulatorState& state, Console& console);
void save_network_command(SimulatorState& state, Console& console);

// Asks for the number of layers and the nodes of each, and creates them in
// network, which is empty. Sets layer_count to the number typed; false,
// after the ABORTED screen, when it is below 1. A count that is not a
// number, or beyond 16 bits, is discarded with the rest of its line and
// asked for again.
bool ask_layers(SimulatorState& state, Console& console, Network& network);

// Joins every node of each layer of network to every node of the next,
// drawing one weight per edge from the state's generator: layer pairs from
// the first, source nodes in order, and for each source the target nodes in
// order.
void connect_all_random(SimulatorState& state, Network& network);

// Asks for a file name and loads the network in it; the name becomes the
// network's name. A file that cannot be opened or does not hold a network
// leaves none: no layers, the name "empty", epochs_run 0. A
// network too large for the memory is refused and changes nothing.
void open_network_file(SimulatorState& state, Console& console);

// Saves the network under its present name; a failure is shown with its
// pause. name_line_pending: the rest of the line that held a typed name is
// still unread, and the pause discards it before it waits. False when the
// save failed.
bool write_network(SimulatorState& state, Console& console, bool name_line_pending);
