// The production menu.
#include "productions/production_commands.h"

void production_menu(SimulatorState&, Console&) {}
