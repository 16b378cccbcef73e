// The transfer function menu ("m") and its two dialogues.
#pragma once

#include <optional>

#include "state/state.h"
#include "text/console.h"

// Clears the screen and reads a real; empty when no number was typed, in
// which case the text stays pending.
std::optional<float> ask_amplitude(Console& console);

// "m": asks for the amplitude and sets it; an amplitude of 0 is refused
// with a pause and the old one kept, text that is not a number stays pending.
void set_amplitude(SimulatorState& state, Console& console);

// ON becomes OFF, anything else (OFF, or a 2 from a file) becomes ON.
void toggle_symmetry(SimulatorState& state);

// Loops until "q". An amplitude of 0 is refused and the old one kept.
void transfer_function_menu(SimulatorState& state, Console& console);
