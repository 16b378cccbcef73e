// src/app/main.cpp: start here. Answers -h, --help and --version, or binds the
// console to standard input and output and runs the main menu.
//
// Exit status: 0 after a confirmed quit; 1 when standard input ended first,
// or when standard output could not be written (one line on standard error
// says why); 0 after -h, --help or --version, 2 after a wrong argument or a
// trace file that cannot be written.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "learning/training_trace.h"
#include "state/state.h"
#include "text/console.h"

int main(int argc, char** argv) {
  // The build gives each program its name, the project's version and the
  // folder the examples are installed in.
  const ProgramIdentity program{BPNET_PROGRAM_NAME, BPNET_VERSION, BPNET_EXAMPLES_INSTALLED};
  const std::span<const char* const> arguments{argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)};
  SessionOptions options;
  if (const auto status = answer_arguments(arguments, program, stdout, stderr, &options)) return *status;
  std::unique_ptr<TrainingTrace> trace;
  if (options.trace) {
    std::string reason;
    trace = TrainingTrace::open(*options.trace, reason);
    if (!trace) {
      std::fprintf(stderr, "%s: cannot write the trace to %s (%s)\n", program.name, options.trace->c_str(),
                   reason.c_str());
      return 2;
    }
  }

  StreamConsole console{stdin, stdout, isatty(STDOUT_FILENO) == 1, stderr, isatty(STDERR_FILENO) == 1};
  SimulatorState state;
  try {
    try {
      main_menu(state, console, options.seed, trace.get());
      console.flush();
    } catch (const InputEnded&) {
      // Nobody is left to answer: end on a fresh line. Open files close as
      // the state and the menus unwind.
      console.write("\n");
      console.flush();
      return 1;
    }
  } catch (const OutputFailed& failed) {
    // Nobody sees the screens any more: the menus have unwound as at the end
    // of input, closing the production log whole.
    console.note(std::string{"bpnet: cannot write to standard output ("} + std::strerror(failed.error) +
                 "); stopped");
    return 1;
  }
  return 0;
}
