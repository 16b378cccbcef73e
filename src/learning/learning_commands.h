// src/learning, a command folder: training, its error measure and report,
// and the transfer function menu. It stands on engine, state, network and
// text.
//
// Main-menu commands of learning: "f" find error, "a" adjust parameters,
// "n" number of epochs, "c" converge mode, "l" learn, "m" transfer function.
#pragma once

#include <cstdint>

#include "learning/training_trace.h"
#include "state/state.h"
#include "text/console.h"

// Sets the state's error to the error measure, or shows the refusal screen
// and sets it to 0 when there is no network or no training set.
void find_error_command(SimulatorState& state, Console& console);
void adjust_training_parameters(SimulatorState& state, Console& console);
// A count outside the 16-bit range is refused with a message; the old one stays.
void ask_epoch_count(SimulatorState& state, Console& console, std::int16_t& epochs_to_run);
void set_convergence(SimulatorState& state, Console& console, std::int16_t& converge);
// Trains and adds the epochs completed to epochs_run, which saturates at
// the largest 16-bit count. Ctrl-C stops training after the epoch that runs
// and says so in a note (see training_watch.h). With a trace, every epoch
// trained gets its row there.
void learn_command(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                   std::int16_t converge, TrainingTrace* trace = nullptr);
