// Main-menu command "e": the edit-and-view menu.
#pragma once

#include "shell/console.h"
#include "shell/state.h"

void edit_and_view_menu(SimulatorState& state, Console& console);
