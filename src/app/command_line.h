// The command line: bpnet's whole dialogue comes from standard input; -h or
// --help and --version are answered before any menu starts, and two options
// set up the session: the seed of the random weights and a trace of training.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ProgramIdentity {
  const char* name;     // "bpnet" or "bpnet186"
  const char* version;  // the project's version, "1.0.0"
  const char* examples;  // the folder the examples are installed in
};

// What the options set up for the session the menus then run.
struct SessionOptions {
  // The generator's first state instead of the clock's: a whole number from
  // 1 to 2^31 that a float holds exactly (0 is taken as 2^31, as the clock's
  // zero product is).
  std::optional<float> seed;
  std::optional<std::string> trace;  // the file every epoch of training goes to
};

// The generator's first state for the text of --seed; nothing when it is
// not a whole number from 0 to 2^31 that a float holds exactly.
std::optional<float> seed_from_text(std::string_view text);

// What --help prints, and what a wrong argument prints on standard error.
std::string usage_text(const ProgramIdentity& program);
// What --version prints: the name, the version and the licence.
std::string version_text(const ProgramIdentity& program);

// Answers the arguments after the program's name. Nothing when there are
// none, or only --seed N and --trace FILE (each at most once, into
// `session`): the menus start. Otherwise the exit status, after writing to `out`
// or `error`: 0 after -h, --help or --version alone, 2 for anything else (the
// wrong argument and the usage on `error`), 1 when `out` cannot be written
// (one line on `error` says why).
std::optional<int> answer_arguments(std::span<const char* const> arguments, const ProgramIdentity& program,
                                    std::FILE* out, std::FILE* error, SessionOptions* session = nullptr);
