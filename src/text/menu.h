// The loop every menu runs: draw the screen, read a command letter, ask
// again until the letter is one the menu knows, run its command. Each menu
// brings its own screen, its table of letters and what q does.
#pragma once

#include <functional>
#include <span>

#include "text/console.h"

struct MenuCommand {
  char letter;
  std::function<void()> run;
};

struct Menu {
  // The whole screen, up to and with "Enter command letter:  ".
  std::function<void()> draw;
  // Written before each new read after a letter the menu does not know.
  const char* ask_again;
  // Every letter but q, which every menu knows.
  std::span<const MenuCommand> commands;
  // Once a letter the menu knows is read, q included, the screen is cleared.
  bool clear_after_letter = false;
  // Run on q: true leaves the menu, false draws it again.
  std::function<bool()> quit = [] { return true; };
  // Run after each command of the table.
  std::function<void()> after_command = [] {};
};

// Runs the menu until its q answers true.
void run_menu(Console& console, const Menu& menu);
