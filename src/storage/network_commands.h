// Main-menu commands that make and keep networks: "b" builds or loads one,
// "s" saves the network in memory under a typed name.
#pragma once

#include "shell/console.h"
#include "shell/state.h"

void build_or_load_network(SimulatorState& state, Console& console);
void save_network_command(SimulatorState& state, Console& console);
