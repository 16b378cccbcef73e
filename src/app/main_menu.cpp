// The main menu: drawing, validating the letter, dispatching.
#include "app/main_menu.h"

#include <string_view>

#include "edit/edit_commands.h"
#include "learning/learning_commands.h"
#include "learning/transfer_menu.h"
#include "productions/production_commands.h"
#include "text/dialogue.h"
#include "app/startup.h"
#include "storage/network_commands.h"
#include "training/training_commands.h"

namespace {

using MainCommand = void (*)(SimulatorState&, Console&, MainMenuValues&);

struct MainMenuEntry {
  char letter;
  MainCommand run;
};

constexpr MainMenuEntry kMainMenu[] = {
    {'b', [](SimulatorState& s, Console& c, MainMenuValues&) { build_or_load_network(s, c); }},
    {'t', [](SimulatorState& s, Console& c, MainMenuValues&) { load_training_set(s, c); }},
    {'p', [](SimulatorState& s, Console& c, MainMenuValues&) { production_menu(s, c); }},
    {'e', [](SimulatorState& s, Console& c, MainMenuValues&) { edit_and_view_menu(s, c); }},
    {'s', [](SimulatorState& s, Console& c, MainMenuValues&) { save_network_command(s, c); }},
    {'l',
     [](SimulatorState& s, Console& c, MainMenuValues& v) {
       learn_command(s, c, v.epochs_to_run, v.converge);
     }},
    {'m', [](SimulatorState& s, Console& c, MainMenuValues&) { transfer_function_menu(s, c); }},
    {'c',
     [](SimulatorState& s, Console& c, MainMenuValues& v) {
       set_convergence(s, c, v.converge, v.converge_text);
     }},
    {'a', [](SimulatorState& s, Console& c, MainMenuValues&) { adjust_training_parameters(s, c); }},
    {'f', [](SimulatorState& s, Console& c, MainMenuValues&) { find_error_command(s, c); }},
    {'n',
     [](SimulatorState& s, Console& c, MainMenuValues& v) { ask_epoch_count(s, c, v.epochs_to_run); }},
    {'h', [](SimulatorState&, Console&, MainMenuValues&) {}},
};

const MainMenuEntry* find_entry(char letter) {
  for (const MainMenuEntry& entry : kMainMenu) {
    if (entry.letter == letter) return &entry;
  }
  return nullptr;
}

}  // namespace

void draw_main_menu(const SimulatorState& state, const MainMenuValues& values, Console& console) {
  console.clear_screen();
  console.write("\n                          MAIN MENU\n\n\n");
  console.write("  (b)  Build or load network            ");
  print(console, "Network:          %s\n", state.network_name.c_str());
  console.write("  (t)  Specify training set file        ");
  print(console, "File:             %s\n", state.training_file_name.c_str());
  console.write("  (p)  Productions menu\n");
  console.write("  (e)  Edit and view menu\n");
  console.write("  (s)  Save network\n");
  console.write("  (l)  LEARN\n");
  console.write("  (m)  Transfer function menu           ");
  print(console, "Symmetry: %-4s    M:  %-6.2f\n", state.symmetry_text.c_str(), double{state.amplitude});
  console.write("  (c)  Cycle until error converges      ");
  print(console, "%-4s         target:  %-9.6f\n", values.converge_text.c_str(), double{state.target_error});
  console.write("  (a)  Adjust training parameters       ");
  print(console, "present eta:          %-6.3f\n", double{state.eta});
  print_spaces(console, 40);
  print(console, "present alpha:        %-6.3f\n", double{state.alpha});
  print_spaces(console, 40);
  print(console, "eta bounded by:       %-6.3f\n", double{state.eta_bound});
  print_spaces(console, 40);
  print(console, "eta increasing rate:  %-6.3f\n", double{state.eta_increase_rate});
  console.write("  (f)  Find error                       ");
  print(console, "error:                %-12.9f\n", double{state.error});
  console.write("  (n)  Number of epochs to run:         ");
  print(console, "                      %-8d\n", int{values.epochs_to_run});
  console.write("       Epochs that have been run:       ");
  print(console, "                      %-8d\n", int{state.epochs_run});
  console.write("  (q)  Quit\n");
  print_newlines(console, 1);
  if (state.network_name == state.unnamed_text) {
    console.write("To name a network select (s), 'save'.");
  }
  print_newlines(console, 2);
  console.write("Enter command letter:  ");
}

void main_menu(SimulatorState& state, Console& console) {
  MainMenuValues values;
  set_defaults(state);
  show_title_screen(console);
  while (true) {
    draw_main_menu(state, values, console);
    char letter = read_command_letter(console);
    while (letter != 'q' && find_entry(letter) == nullptr) {
      console.write("\nEnter one of (b p m e s l t a f n c q):  ");
      letter = read_command_letter(console);
    }
    if (letter == 'q') {
      if (confirm_quit(state, console)) break;
      continue;
    }
    find_entry(letter)->run(state, console, values);
  }
  console.clear_screen();
}
