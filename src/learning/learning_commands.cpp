// The learning commands.
#include "learning/learning_commands.h"

void find_error_command(SimulatorState&, Console&) {}
void adjust_training_parameters(SimulatorState&, Console&) {}
void ask_epoch_count(SimulatorState&, Console&, std::int16_t&) {}
void set_convergence(SimulatorState&, Console&, std::int16_t&, std::string&) {}
void learn_command(SimulatorState&, Console&, std::int16_t, std::int16_t) {}
void transfer_function_menu(SimulatorState&, Console&) {}
