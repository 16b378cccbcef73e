// src/productions, a command folder: running input vectors through the
// network from a file or the keyboard, and logging them. It stands on state,
// network and text.
//
// Main-menu command "p": the production menu, with the production file, the
// production log switch and the listing of the production file. The two
// runners it calls live in production_runners.h.
#pragma once

#include <string>

#include "productions/clear_command.h"
#include "productions/log_file.h"
#include "state/state.h"
#include "text/console.h"

// Runs the menu until "q". The log starts OFF and "empty" on every visit and
// is closed when the menu is left in any way. A log that could not be
// written (or closed) is reported once, after the command in which it
// failed, with the system's reason; saving is then OFF and the file keeps
// every production written before the failure.
void production_menu(SimulatorState& state, Console& console);
// The same, with the command that clears the screen after a failed open.
void production_menu(SimulatorState& state, Console& console, const ClearCommand& clear_command);

// Asks for a file name and makes that file the production file. When it
// cannot be opened the earlier production file stays open, with its name.
void open_production_file(SimulatorState& state, Console& console, const ClearCommand& clear_command);

// Asks whether to log, and for the log's name on y. Whatever the answer, a
// log that was open is closed; after a failed open the log is OFF. Only a
// regular file (new, or emptied) can be the log, and never one of the files
// in use: the production file, the file the network was loaded from or last
// saved to, the training set's file.
void switch_save_productions(const SimulatorState& state, Console& console, LogFile& log_file);

// Lists the production file, one production (as many numbers as the network
// has input nodes) to a line, eight numbers to a screen line.
void view_production_file(SimulatorState& state, Console& console);
