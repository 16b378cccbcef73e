/*
 * Drives the transfer-function menu with scripted input and compares the whole screen text it
 * writes. menu_screen rebuilds the expected screen for a given amplitude and symmetry text. Each
 * test is therefore the sequence of screens, prompts and messages one session writes, followed by
 * the amplitude and symmetry left in the state.
 */
#include "learning/transfer_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "learning/learning_commands.h"
#include "support/screen_texts.h"

namespace {

// M is shown left-aligned in six columns ("1.00  ") and the symmetry right-aligned in four ("
// OFF", "  ON"); the screen opens with a form feed and ends with the command prompt.
std::string menu_screen(const char* m, const char* symmetry) {
  const std::string margin(14, ' ');
  return "\f\n\n\n\n\n" + std::string(20, ' ') + "TRANSFER FUNCTION OPTIONS\n\n\n" + margin +
         "(m)  Set amplitude 'M' of transfer function.\n" + margin +
         "(s)  Switch symmetry about 'x' axis on/off\n" + margin + "(q)  Quit.\n\n" + margin +
         "     STATUS:    " + "     M:          " + m + "\n" + std::string(30, ' ') + "     Symmetry:  " +
         symmetry + "\n\n" + margin + "     OFF:  bounded between f(x) = 0.0, " + m + "\n" + margin +
         "     ON:   symmetric about the 'x' axis.\n\n" + "\n\n\n\n\n" + kCommandPrompt;
}

TEST(TransferFunctionMenu, ShowsTheSettingsAndQuits) {
  SimulatorState state;
  // Only the first letter of a line counts: "quit now" quits, the rest of its line is dropped, and
  // "next" is left unread.
  ScriptConsole console{"quit now\nnext"};
  transfer_function_menu(state, console);
  EXPECT_EQ(console.output(), menu_screen("1.00  ", " OFF"));
  EXPECT_EQ(console.pending_input(), "next");
}

TEST(TransferFunctionMenu, OtherLettersAreRefusedWithoutRedrawing) {
  SimulatorState state;
  // Three lines come before q but only two refusals appear and the menu is not drawn again, so
  // uppercase M is not taken as m, which would have asked for a value.
  ScriptConsole console{"M\nx\n\nq\n"};
  transfer_function_menu(state, console);
  EXPECT_EQ(console.output(), menu_screen("1.00  ", " OFF") + "Enter one of these letters (m, s, q):  " +
                                  "Enter one of these letters (m, s, q):  ");
}

TEST(TransferFunctionMenu, SwitchesSymmetryAndSetsTheAmplitude) {
  SimulatorState state;
  ScriptConsole console{"s\nm\n2.5\nq\n"};
  transfer_function_menu(state, console);
  EXPECT_EQ(console.output(), menu_screen("1.00  ", " OFF") + menu_screen("1.00  ", "  ON") +
                                  "\fEnter new value:  " + menu_screen("2.50  ", "  ON"));
  EXPECT_EQ(state.transfer.symmetric, 1);
  EXPECT_EQ(state.transfer.amplitude, 2.5f);
}

TEST(TransferFunctionMenu, AnAmplitudeOf0IsRefusedAndTheOldOneKept) {
  for (const char* zero : {"0", "-0.0", "0e5"}) {
    SCOPED_TRACE(zero);
    SimulatorState state;
    state.transfer.amplitude = 1.5f;
    // After the refusal the blank line answers the press-Enter pause and q ends the menu, so no
    // input is left.
    ScriptConsole console{"m\n" + std::string(zero) + "\n\nq\n"};
    transfer_function_menu(state, console);
    // The refusal is followed by twenty blank lines before the pause, then the menu is redrawn
    // with the old amplitude.
    EXPECT_EQ(console.output(), menu_screen("1.50  ", " OFF") + "\fEnter new value:  " +
                                    "\nThe amplitude M must not be 0; it stays 1.50.\n" + std::string(20, '\n') +
                                    kPressEnter + menu_screen("1.50  ", " OFF"));
    EXPECT_EQ(state.transfer.amplitude, 1.5f);
    EXPECT_EQ(console.pending_input(), "");
  }
}

TEST(TransferFunctionMenu, TextThatIsNotANumberKeepsTheAmplitudeAndIsReadNext) {
  SimulatorState state;
  ScriptConsole console{"m\nsoon\nq\n"};
  transfer_function_menu(state, console);
  // "soon" is taken as the letter s.
  EXPECT_EQ(console.output(), menu_screen("1.00  ", " OFF") + "\fEnter new value:  " +
                                  menu_screen("1.00  ", " OFF") + menu_screen("1.00  ", "  ON"));
  // A value that is not a number sets nothing and prints no message; the menu is simply drawn
  // again.
  EXPECT_EQ(state.transfer.amplitude, 1.0f);
}

TEST(ToggleSymmetry, FlipsBetweenOnAndOff) {
  SimulatorState state;
  toggle_symmetry(state);
  EXPECT_EQ(state.transfer.symmetric, 1);
  toggle_symmetry(state);
  EXPECT_EQ(state.transfer.symmetric, 0);
  state.transfer.symmetric = 2;  // from a file
  // Any value other than 0 counts as on and turns to 0.
  toggle_symmetry(state);
  EXPECT_EQ(state.transfer.symmetric, 0);
}

}  // namespace
