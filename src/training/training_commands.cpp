// Main-menu command "t": load a training set from a file.
#include "training/training_commands.h"

#include "network/memory.h"
#include "text/dialogue.h"
#include "text/pause.h"
#include "training/training_file.h"

namespace {

// One line, then the pause; the menu's command line is already consumed.
void refuse(Console& console, const char* text) {
  console.write(text);
  pause_for_enter(console, 20);
}

// The file name's line is still pending: one wait discards it, the next one
// waits for the user.
void pause_after_name(Console& console) {
  pause_for_enter(console, 22, PendingLine::discard_before_prompt);
}

// No training set is left behind.
void fail(SimulatorState& state, Console& console, const std::string& message) {
  print(console, "%s\n", message.c_str());
  state.training_set.clear();
  state.training_file.reset();
  pause_after_name(console);
}

}  // namespace

void load_training_set(SimulatorState& state, Console& console) {
  console.clear_screen();
  if (!state.network_defined()) {
    refuse(console, "A network has to be SPECIFIED before opening a training set.");
    return;
  }
  const int input_count = count_input_nodes(state.network);
  const int output_count = count_output_nodes(state.network);
  // Every pair would read no value and the file would never end.
  if (input_count == 0 && output_count == 0) {
    refuse(console, "The network has neither input nor output nodes: no training set can be read.");
    return;
  }
  console.write("Enter the file name of the training set: ");
  const std::string name = read_word(console);
  // Read into a fresh set; the state changes only once the whole file is
  // good and the whole set has been made.
  std::optional<TextReader> file;
  TrainingFileResult result;
  const bool made = made_within_memory([&] {
    file = TextReader::open(name);
    if (file) result = read_training_set(*file, input_count, output_count);
  });
  if (!made) {
    // What was read is dropped before the screen; the earlier set stays.
    file.reset();
    result = TrainingFileResult{};
    print(console, "Unable to read %s: not enough memory for this training set; nothing has changed.\n",
          name.c_str());
    pause_after_name(console);
    return;
  }
  if (!file) {
    fail(state, console, "Unable to open " + name);
    return;
  }
  if (!result.set) {
    fail(state, console, "Unable to read " + result.error.message());
    return;
  }
  state.training_set = std::move(*result.set);
  state.training_file_name = name;
  state.training_file = file->identity();
}
