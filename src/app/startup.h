// Start-up and quitting: the title screen and the quit question.
#pragma once

#include "state/state.h"
#include "text/console.h"

void show_title_screen(Console& console);

// Asks for confirmation; on yes closes the production file and answers true.
bool confirm_quit(SimulatorState& state, Console& console);
