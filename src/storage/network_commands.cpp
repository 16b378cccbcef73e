// Build or load a network; save it.
#include "storage/network_commands.h"

void build_or_load_network(SimulatorState&, Console&) {}
void save_network_command(SimulatorState&, Console&) {}
