// The production menu's letters "f" and "k": input vectors from the
// production file or the keyboard, through the network, onto the screen and,
// while the log is open, into the production log.
//
// Log format, per production: the input values, "\n", the output values,
// "\n\n"; each value as " %8.5f". The file runner also breaks a vector after
// its 7th, 14th, ... value when another follows; the keyboard runner never
// does. No labels, counts or header.
#pragma once

#include "productions/log_file.h"
#include "state/state.h"
#include "text/console.h"
#include "text/text_reader.h"

// Every production of the production file from its start: as many numbers as
// the first layer has nodes, the rest of the last one's line ignored. Each
// production reaches the log whole as soon as it has run.
void productions_from_file(SimulatorState& state, Console& console, LogFile& log_file);

// One input vector after another from the keyboard, until the user answers
// n. Each production reaches the log whole as soon as it has run.
void productions_from_keyboard(SimulatorState& state, Console& console, LogFile& log_file);

// The next number of a production file; a number that cannot be read (a word,
// or the end of the file) counts as 0 and consumes nothing.
float read_production_value(TextReader& file);

// After each production of a listing or a run from the file: once the line
// count has passed a screenful, "More productions coming, press 'enter':  ",
// a wait and a cleared screen start the count again; otherwise the count
// takes one more line.
void pause_when_screen_full(Console& console, int& lines);
