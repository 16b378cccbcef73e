// A minimal reader of the network file for the benchmarks: header, layer
// sections, edge lines, with no validation beyond what it needs not to
// crash. It stands in until the program's own reader can be linked here.
#pragma once

#include <string>

#include "shell/state.h"

// Replaces the state's network with the file's and takes its parameters.
// False when the file cannot be read as a network.
bool load_network_for_bench(const std::string& path, SimulatorState& state);
