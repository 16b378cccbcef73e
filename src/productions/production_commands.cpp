// The production menu, the production file and log, and the listing of the
// production file.
#include "productions/production_commands.h"

#include <optional>

#include "network/network.h"
#include "productions/production_runners.h"
#include "text/dialogue.h"
#include "text/file_identity.h"
#include "text/menu.h"
#include "text/pause.h"

namespace {

// Numbers of one production on a line of the listing: eight of " %7.3f"
// fill 64 columns of the 80.
constexpr int kListedPerLine = 8;

// Saving is ON exactly while the log is open, and the save file is its name.
void draw_production_menu(const SimulatorState& state, const LogFile& log_file, Console& console) {
  console.clear_screen();
  print_newlines(console, 5);
  console.write("                             PRODUCTION MENU");
  print_newlines(console, 3);
  print(console, "   (s)  Save productions (on/off): %3s     ", on_off(log_file.is_open()));
  print(console, "        Save file:     %s\n", log_file.is_open() ? log_file.path().c_str() : kNoFileName);
  console.write("   (p)  Specify/change productions file    ");
  print(console, "        Current file:  %s\n", state.production_file_label().c_str());
  console.write("   (v)  View production file.\n");
  console.write("   (f)  Do productions from file.\n");
  console.write("   (k)  Do productions from keyboard.\n");
  console.write("   (q)  Quit");
  print_newlines(console, 10);
  console.write("Enter command letter:  ");
}

// A log that could not be written is closed by then: the screen says why,
// once, and saving is OFF unless another log has been opened since.
void report_log_failure(Console& console, LogFile& log_file) {
  const std::optional<LogFailure> failure = log_file.take_failure();
  if (!failure) return;
  console.clear_screen();
  print(console, "There are problems writing file %s: %s.", failure->file.c_str(), failure->reason.c_str());
  pause_for_enter(console, 22);
}

// What the file of that name is to the program when it is one of the files
// in use, which a log would empty; none when it is not. Any spelling of the
// name counts.
const char* file_in_use(const SimulatorState& state, const std::string& name) {
  const std::optional<FileIdentity> file = identity_of(name);
  if (!file) return nullptr;
  if (state.production_file_open() && state.production_file->identity() == file) {
    return "it is the production file";
  }
  if (state.network_defined() && (state.network_loaded_from == file || state.network_saved_to == file)) {
    return "it holds the network";
  }
  if (state.training_set_loaded() && state.training_file == file) return "it holds the training set";
  return nullptr;
}

void refuse_listing(Console& console, const char* reason) {
  print_newlines(console, 5);
  print_spaces(console, 10);
  console.write(reason);
  print_newlines(console, 16);
  pause_for_enter(console, 2);
}

}  // namespace

void production_menu(SimulatorState& state, Console& console) {
  production_menu(state, console, run_clear_command);
}

void production_menu(SimulatorState& state, Console& console, const ClearCommand& clear_command) {
  // The log lives only for this visit; log_file closes it on every way out.
  LogFile log_file;

  const auto report = [&] { report_log_failure(console, log_file); };
  const MenuCommand commands[] = {
      {'s', [&] { switch_save_productions(state, console, log_file); }},
      {'p', [&] { open_production_file(state, console, clear_command); }},
      {'v', [&] { view_production_file(state, console); }},
      {'f', [&] { productions_from_file(state, console, log_file); }},
      {'k', [&] { productions_from_keyboard(state, console, log_file); }},
  };
  run_menu(console, {.draw = [&] { draw_production_menu(state, log_file, console); },
                     .ask_again = "\nEnter one letter (p s v f k q):  ",
                     .commands = commands,
                     .clear_after_letter = true,
                     .quit =
                         [&] {
                           log_file.close();
                           report();
                           return true;
                         },
                     .after_command = report});
}

void open_production_file(SimulatorState& state, Console& console, const ClearCommand& clear_command) {
  console.write("Enter file name:  ");
  const std::string name = read_word(console);
  wait_for_enter(console);
  if (auto file = TextReader::open(name)) {
    // The file it replaces is closed here, as the old reader goes.
    state.production_file = std::move(file);
    return;
  }
  clear_command();
  print_newlines(console, 2);
  print(console, "   Unable to open %s!\n", name.c_str());
  pause_for_enter(console, 20);
}

void switch_save_productions(const SimulatorState& state, Console& console, LogFile& log_file) {
  console.clear_screen();
  console.write("Save productions in a file?");
  if (!ask_yes_no(console)) {
    log_file.close();
    return;
  }
  console.write("\nEnter file name to save productions:  ");
  const std::string log_file_name = read_word(console);
  wait_for_enter(console);
  // Looked at before anything is opened: opening the log empties the file.
  const char* in_use = file_in_use(state, log_file_name);
  // open() closes the earlier log first: it is written no more either way.
  if (in_use == nullptr && log_file.open(log_file_name)) return;
  log_file.close();
  if (in_use != nullptr) {
    print(console, "There are problems opening file %s: %s.", log_file_name.c_str(), in_use);
  } else {
    print(console, "There are problems opening file %s.", log_file_name.c_str());
  }
  pause_for_enter(console, 22);
}

void view_production_file(SimulatorState& state, Console& console) {
  if (!state.production_file_open()) {
    refuse_listing(console, "A production FILE has to be OPEN to inspect it.");
    return;
  }
  // Without a network there is no number of inputs to read a production by.
  if (!state.network_defined()) {
    refuse_listing(console, "A NETWORK has to be specified to inspect the file.");
    return;
  }
  TextReader& file = *state.production_file;
  file.rewind();
  const int inputs = count_input_nodes(state.network);
  int lines = 0;
  while (!file.at_end_of_file()) {
    ++lines;
    for (int k = 1; k <= inputs; ++k) {
      print(console, " %7.3f", double{read_production_value(file)});
      if (k % kListedPerLine == 0 && k < inputs) {
        console.write("\n");
        ++lines;
      }
    }
    file.skip_line();
    console.write("\n");
    lines += 2;
    pause_when_screen_full(console, lines);
  }
  pause_for_enter(console, 2);
}
