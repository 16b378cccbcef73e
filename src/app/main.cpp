// src/shell/main.cpp: start here. Binds the console to standard input and
// output and runs the main menu.
//
// Exit status: 0 after a confirmed quit; 1 when standard input ended first.
#include <unistd.h>

#include <cstdio>

#include "text/console.h"
#include "app/main_menu.h"
#include "state/state.h"

int main() {
  StreamConsole console{stdin, stdout, isatty(STDOUT_FILENO) == 1};
  SimulatorState state;
  try {
    main_menu(state, console);
  } catch (const InputEnded&) {
    // Nobody is left to answer: end on a fresh line. Open files close as
    // the state and the menus unwind.
    console.write("\n");
    return 1;
  }
  return 0;
}
