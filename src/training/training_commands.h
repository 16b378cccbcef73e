// Main-menu command "t": load a training set from a file.
#pragma once

#include "shell/console.h"
#include "shell/state.h"

void load_training_set(SimulatorState& state, Console& console);
