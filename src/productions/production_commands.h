// Main-menu command "p": the production menu.
#pragma once

#include "shell/console.h"
#include "shell/state.h"

void production_menu(SimulatorState& state, Console& console);
