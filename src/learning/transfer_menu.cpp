// Main-menu command "m": the amplitude and the symmetry of the transfer
// function.
#include "learning/transfer_menu.h"

#include "learning/learning_commands.h"
#include "text/dialogue.h"
#include "text/menu.h"
#include "text/pause.h"

namespace {

void draw_transfer_menu(const SimulatorState& state, Console& console) {
  console.clear_screen();
  print_newlines(console, 5);
  print_spaces(console, 20);
  console.write("TRANSFER FUNCTION OPTIONS");
  print_newlines(console, 3);
  print_spaces(console, 14);
  console.write("(m)  Set amplitude 'M' of transfer function.\n");
  print_spaces(console, 14);
  console.write("(s)  Switch symmetry about 'x' axis on/off\n");
  print_spaces(console, 14);
  console.write("(q)  Quit.\n\n");
  print_spaces(console, 14);
  console.write("     STATUS:");
  print_spaces(console, 4);
  print(console, "     M:          %-6.2f\n", double{state.transfer.amplitude});
  print_spaces(console, 30);
  print(console, "     Symmetry:  %4s\n\n", on_off(state.transfer.symmetric != 0));
  print_spaces(console, 14);
  print(console, "     OFF:  bounded between f(x) = 0.0, %-6.2f\n", double{state.transfer.amplitude});
  print_spaces(console, 14);
  console.write("     ON:   symmetric about the 'x' axis.\n\n");
  print_newlines(console, 5);
  console.write("Enter command letter:  ");
}

// Every transfer evaluation divides by M: a zero is refused and the old
// amplitude kept. The typed line is still pending: one wait discards it, the
// next waits for the user.
void refuse_zero_amplitude(const SimulatorState& state, Console& console) {
  print(console, "\nThe amplitude M must not be 0; it stays %.2f.\n", double{state.transfer.amplitude});
  pause_for_enter(console, 20, PendingLine::discard);
}

}  // namespace

void set_amplitude(SimulatorState& state, Console& console) {
  const std::optional<float> amplitude = ask_amplitude(console);
  if (!amplitude) return;  // not a number: M stays, the text is read next
  if (*amplitude == 0.0f) {
    refuse_zero_amplitude(state, console);
  } else {
    state.transfer.amplitude = *amplitude;
  }
}

std::optional<float> ask_amplitude(Console& console) {
  console.clear_screen();
  console.write("Enter new value:  ");
  return read_real(console);
}

void toggle_symmetry(SimulatorState& state) {
  state.transfer.symmetric = state.transfer.symmetric != 0 ? 0 : 1;
}

void transfer_function_menu(SimulatorState& state, Console& console) {
  const MenuCommand commands[] = {
      {'m', [&] { set_amplitude(state, console); }},
      {'s', [&] { toggle_symmetry(state); }},
  };
  run_menu(console, {.draw = [&] { draw_transfer_menu(state, console); },
                     .ask_again = "Enter one of these letters (m, s, q):  ",
                     .commands = commands});
}
