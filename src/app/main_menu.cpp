// The main menu: its screen and its table of letters; text/menu.h runs it.
#include "app/main_menu.h"

#include "app/startup.h"
#include "edit/edit_commands.h"
#include "learning/learning_commands.h"
#include "learning/transfer_menu.h"
#include "productions/production_commands.h"
#include "storage/network_commands.h"
#include "text/dialogue.h"
#include "text/menu.h"
#include "training/training_commands.h"

// Each label written with console.write is padded to a 40-character left column, so its value
// printed next starts at column 40; the extra parameter rows below use print_spaces(console, 40)
// to line up under it.
void draw_main_menu(const SimulatorState& state, const MainMenuValues& values, Console& console) {
  console.clear_screen();
  console.write("\n                          MAIN MENU\n\n\n");
  console.write("  (b)  Build or load network            ");
  print(console, "Network:          %s\n", state.network_name.c_str());
  console.write("  (t)  Specify training set file        ");
  print(console, "File:             %s\n", state.training_file_label().c_str());
  console.write("  (p)  Productions menu\n");
  console.write("  (e)  Edit and view menu\n");
  console.write("  (s)  Save network\n");
  console.write("  (l)  LEARN\n");
  console.write("  (m)  Transfer function menu           ");
  // The symmetry flag is an integer, so any nonzero value shows as on.
  print(console, "Symmetry: %-4s    M:  %-6.2f\n", on_off(state.transfer.symmetric != 0),
        double{state.transfer.amplitude});
  console.write("  (c)  Cycle until error converges      ");
  // The convergence flag comes from MainMenuValues rather than the state, so what "c" sets stays
  // for the rest of the run.
  print(console, "%-4s         target:  %-9.6f\n", on_off(values.converge != 0), double{state.target_error});
  console.write("  (a)  Adjust training parameters       ");
  print(console, "present eta:          %-6.3f\n", double{state.learning.eta});
  print_spaces(console, 40);
  print(console, "present alpha:        %-6.3f\n", double{state.learning.alpha});
  print_spaces(console, 40);
  print(console, "eta bounded by:       %-6.3f\n", double{state.learning.eta_bound});
  print_spaces(console, 40);
  print(console, "eta increasing rate:  %-6.3f\n", double{state.learning.eta_increase_rate});
  console.write("  (f)  Find error                       ");
  print(console, "error:                %-12.9f\n", double{state.error});
  console.write("  (n)  Number of epochs to run:         ");
  print(console, "                      %-8d\n", int{values.epochs_to_run});
  console.write("       Epochs that have been run:       ");
  print(console, "                      %-8d\n", int{state.epochs_run});
  console.write("  (q)  Quit\n");
  print_newlines(console, 1);
  // The naming hint appears only while the network still has the unnamed default name.
  if (state.network_name == kUnnamedNetwork) {
    console.write("To name a network select (s), 'save'.");
  }
  print_newlines(console, 2);
  console.write("Enter command letter:  ");
}

void main_menu(SimulatorState& state, Console& console, std::optional<float> seed, TrainingTrace* trace) {
  MainMenuValues values;
  // Defaults come first so that a given seed replaces the default seed and is not overwritten by
  // it. The trace is told the seed only after any override, so it records the seed training
  // actually uses.
  set_defaults(state);
  if (seed) state.random_seed = *seed;
  if (trace != nullptr) trace->set_seed(state.random_seed);
  show_title_screen(console);
  // h only draws the menu again; the letters offered again leave it out.
  const MenuCommand commands[] = {
      {'b', [&] { build_or_load_network(state, console); }},
      {'t', [&] { load_training_set(state, console); }},
      {'p', [&] { production_menu(state, console); }},
      {'e', [&] { edit_and_view_menu(state, console); }},
      {'s', [&] { save_network_command(state, console); }},
      {'l', [&] { learn_command(state, console, values.epochs_to_run, values.converge, trace); }},
      {'m', [&] { transfer_function_menu(state, console); }},
      {'c', [&] { set_convergence(state, console, values.converge); }},
      {'a', [&] { adjust_training_parameters(state, console); }},
      {'f', [&] { find_error_command(state, console); }},
      {'n', [&] { ask_epoch_count(state, console, values.epochs_to_run); }},
      {'h', [] {}},
  };
  // The lambdas capture values and state by reference, so what "l", "c" and "n" change carries
  // into the next drawing and the next command. The ask_again prompt leaves out "h", which only
  // redraws. The menu ends only when confirm_quit answers true.
  run_menu(console, {.draw = [&] { draw_main_menu(state, values, console); },
                     .ask_again = "\nEnter one of (b p m e s l t a f n c q):  ",
                     .commands = commands,
                     .quit = [&] { return confirm_quit(state, console); }});
  // The screen is cleared only after a confirmed quit.
  console.clear_screen();
}
