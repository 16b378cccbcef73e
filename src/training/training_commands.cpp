// Load a training set.
#include "training/training_commands.h"

void load_training_set(SimulatorState&, Console&) {}
