// The menu loop.
#include "text/menu.h"

#include "text/dialogue.h"

namespace {

const MenuCommand* find_command(const Menu& menu, char letter) {
  for (const MenuCommand& command : menu.commands) {
    if (command.letter == letter) return &command;
  }
  return nullptr;
}

}  // namespace

void run_menu(Console& console, const Menu& menu) {
  while (true) {
    menu.draw();
    char letter = read_command_letter(console);
    // q passes even when the table lacks it; any other unknown letter asks again without drawing
    // the screen again.
    while (letter != 'q' && find_command(menu, letter) == nullptr) {
      console.write(menu.ask_again);
      letter = read_command_letter(console);
    }
    if (menu.clear_after_letter) console.clear_screen();
    if (letter == 'q') {
      if (menu.quit()) return;
      continue;
    }
    // Not null: the loop above leaves only on a known letter or q, and q is handled before this.
    find_command(menu, letter)->run();
    menu.after_command();
  }
}
