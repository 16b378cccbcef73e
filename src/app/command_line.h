// The command line: bpnet takes no arguments, since its whole dialogue comes
// from standard input; only -h or --help and --version are answered, before
// any menu starts.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

struct ProgramIdentity {
  const char* name;     // "bpnet" or "bpnet186"
  const char* version;  // the project's version, "1.0.0"
  const char* examples;  // the folder the examples are installed in
};

// What --help prints, and what a wrong argument prints on standard error.
std::string usage_text(const ProgramIdentity& program);
// What --version prints: the name, the version and the licence.
std::string version_text(const ProgramIdentity& program);

// Answers the arguments after the program's name. Nothing when there are
// none: the menus start. Otherwise the exit status, after writing to `out`
// or `error`: 0 after -h, --help or --version alone, 2 for anything else (the
// wrong argument and the usage on `error`), 1 when `out` cannot be written
// (one line on `error` says why).
std::optional<int> answer_arguments(std::span<const char* const> arguments, const ProgramIdentity& program,
                                    std::FILE* out, std::FILE* error);
