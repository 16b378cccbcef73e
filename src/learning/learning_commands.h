// Main-menu commands of learning: "f" find error, "a" adjust parameters,
// "n" number of epochs, "c" converge mode, "l" learn, "m" transfer function.
#pragma once

#include <cstdint>
#include <string>

#include "shell/console.h"
#include "shell/state.h"

void find_error_command(SimulatorState& state, Console& console);
void adjust_training_parameters(SimulatorState& state, Console& console);
void ask_epoch_count(SimulatorState& state, Console& console, std::int16_t& epochs_to_run);
void set_convergence(SimulatorState& state, Console& console, std::int16_t& converge,
                     std::string& converge_text);
void learn_command(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                   std::int16_t converge);
void transfer_function_menu(SimulatorState& state, Console& console);
