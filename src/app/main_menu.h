// src/app, the top layer: the program itself. main, start-up and this menu
// reach every command folder; nothing includes app.
//
// The main menu: the program itself. It owns two values of its own that
// live for the whole run and are passed to the training commands.
#pragma once

#include <cstdint>
#include <optional>

#include "learning/training_trace.h"
#include "state/state.h"
#include "text/console.h"

struct MainMenuValues {
  std::int16_t epochs_to_run = 0;
  std::int16_t converge = 0;  // 1 while training runs until the error converges
};

// Sets the defaults (the seed given, when there is one, in place of the
// clock's), shows the title screen, then draws the menu and runs commands
// until a confirmed q. A trace, when given, records every epoch "l" trains.
void main_menu(SimulatorState& state, Console& console, std::optional<float> seed = std::nullopt,
               TrainingTrace* trace = nullptr);

// One drawing of the menu with the current values, up to the prompt.
void draw_main_menu(const SimulatorState& state, const MainMenuValues& values, Console& console);
