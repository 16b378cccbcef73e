// The one command line the program hands to the system's command
// interpreter: "clear", after a production file could not be opened. The
// line is fixed; no typed text ever reaches the interpreter.
#pragma once

#include <functional>

// How the production menu clears the screen through the command interpreter;
// tests put a recorder in its place.
using ClearCommand = std::function<void()>;

// Runs "sh -c clear" and waits for it; its result is not looked at. Our own
// output is flushed first so that nothing of it lands after the clearing.
// When standard output is not a terminal (a pipe, a file, a transcript) the
// command's output and error messages go to /dev/null: terminal codes or a
// complaint about a missing TERM must not end up among the screens. Its
// standard input is always /dev/null, so it cannot eat typed-ahead input.
void run_clear_command();
