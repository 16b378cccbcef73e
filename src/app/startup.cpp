// The title screen and the quit question.
#include "app/startup.h"

#include "text/dialogue.h"
#include "text/pause.h"

void show_title_screen(Console& console) {
  console.clear_screen();
  print_newlines(console, 3);
  print_spaces(console, 10);
  console.write("Multi-Layer Back Propagation Neural Network Simulator\n");
  print_newlines(console, 3);
  print_spaces(console, 17);
  console.write("batch learning with momentum and adaptive eta\n");
  // The newlines put the prompt lower on the title screen.
  pause_for_enter(console, 15);
}

// On a no the state is left unchanged. Only a yes resets the production file, which closes it
// before the menu ends.
bool confirm_quit(SimulatorState& state, Console& console) {
  console.clear_screen();
  console.write("Are you sure you want to quit? ");
  if (!ask_yes_no(console)) return false;
  state.production_file.reset();
  return true;
}
