// The training commands of the main menu: "f" find error, "a" adjust the
// parameters, "n" number of epochs, "c" converge mode, "l" learn.
#include "learning/learning_commands.h"

#include <algorithm>

#include "engine/training_engine.h"
#include "learning/train_epochs.h"
#include "learning/training_watch.h"
#include "text/dialogue.h"
#include "text/number_syntax.h"
#include "text/pause.h"

namespace {

constexpr int kEpochsMax = static_cast<int>(kHighest16Bit);

// Asks whether to change one value and, on yes, reads it. Text that is not a
// number leaves the value as it was and stays pending for the next read.
void offer_change(Console& console, const char* question, const char* prompt, float& value) {
  print(console, question, double{value});
  if (!ask_yes_no(console)) return;
  console.write(prompt);
  if (const auto typed = read_real(console)) value = *typed;
}

}  // namespace

void find_error_command(SimulatorState& state, Console& console) {
  if (!state.training_set_loaded() || !state.network_defined()) {
    console.clear_screen();
    print_newlines(console, 3);
    print_spaces(console, 10);
    console.write("You need to SPECIFY A TRAINING SET to find the error.\n");
    pause_for_enter(console, 20, PendingLine::none, PromptSpacing::narrow);
    state.error = 0.0f;
    return;
  }
  state.error = measure_error(state.network, state.training_set, state.transfer);
}

void adjust_training_parameters(SimulatorState& state, Console& console) {
  console.clear_screen();
  offer_change(console, "Do you want to change eta:  %6.3f", "Enter new valuse for eta     ", state.learning.eta);
  offer_change(console, "\nDo you want to change alpha:  %6.3f", "Enter new value for alpha:     ",
               state.learning.alpha);
  offer_change(console, "\nDo you want to change the bound of eta:  %6.3f",
               "Enter new value for the bound of eta:     ", state.learning.eta_bound);
  offer_change(console, "\nDo you want to change the increasing rate of eta:  %6.3f",
               "Enter new value for increasing rate of eta:         ", state.learning.eta_increase_rate);
}

void ask_epoch_count(SimulatorState&, Console& console, std::int16_t& epochs_to_run) {
  console.clear_screen();
  console.write("Enter the number of epochs to train network:  ");
  const std::optional<long long> typed = read_integer(console);
  if (!typed) return;  // the text stays for the main menu's next read
  if (fits_16_bits(*typed)) {
    epochs_to_run = static_cast<std::int16_t>(*typed);
    return;
  }
  // A count the menu cannot hold: refuse it rather than wrap it.
  print(console, "\nThe number of epochs must lie between %lld and %lld; it stays %d.\n", kLowest16Bit,
        kHighest16Bit, int{epochs_to_run});
  pause_for_enter(console, 20, PendingLine::discard);
}

void set_convergence(SimulatorState& state, Console& console, std::int16_t& converge) {
  console.clear_screen();
  console.write("Do you want to train the network until it converges to an error?  ");
  if (ask_yes_no(console)) {
    console.write("\nEnter the rms error to converge to:  ");
    if (const auto typed = read_real(console)) state.target_error = *typed;
    converge = 1;
  } else {
    converge = 0;
  }
}

void learn_command(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                   std::int16_t converge, TrainingTrace* trace) {
  console.clear_screen();
  if (state.network_defined() && state.training_set_loaded()) {
    if (trace != nullptr) trace->begin(state, console);
    TrainingWatch watch{console, epochs_to_run, trace};
    const int trained = train_epochs(state, console, epochs_to_run, converge, {}, &watch);
    if (trace != nullptr) trace->end();
    // The total sticks at the largest count it can hold instead of wrapping.
    state.epochs_run = static_cast<std::int16_t>(std::min(int{state.epochs_run} + trained, kEpochsMax));
    if (watch.interrupted()) {
      console.note(printf_string("Training stopped by Ctrl-C after %d of %d epochs; they are kept and counted.",
                                 trained, int{epochs_to_run}));
    }
    return;
  }
  print_newlines(console, 2);
  print_spaces(console, 7);
  console.write("You need to SPECIFY A TRAINING SET and OPEN A NETWORK before learning.\n");
  pause_for_enter(console, 18, PendingLine::none, PromptSpacing::narrow);
}
