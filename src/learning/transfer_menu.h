// The two dialogues of the transfer function menu ("m"); the menu itself is
// declared with the other main-menu commands in learning_commands.h.
#pragma once

#include <optional>

#include "shell/console.h"
#include "shell/state.h"

// Clears the screen and reads a real; empty when no number was typed, in
// which case the text stays pending.
std::optional<float> ask_amplitude(Console& console);

// ON becomes OFF, anything else (OFF, or a 2 from a file) becomes ON.
void toggle_symmetry(SimulatorState& state);
