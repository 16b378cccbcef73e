// src/training, a command folder: the training-set file and the command that
// loads it. It stands on state, network and text.
//
// Main-menu command "t": load a training set from a file.
#pragma once

#include "state/state.h"
#include "text/console.h"

void load_training_set(SimulatorState& state, Console& console);
