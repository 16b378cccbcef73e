#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/text_format.h"

std::string usage_text(const ProgramIdentity& program) {
  return printf_string(
      "Usage: %s [-h | --help | --version]\n"
      "\n"
      "An interactive, menu-driven simulator of feed-forward networks trained by\n"
      "back-propagation. It takes no arguments: it reads its whole dialogue (command\n"
      "letters, numbers, file names) from standard input, typed at the terminal or\n"
      "piped in from a script, as in: %s < session.txt\n"
      "A session begins at the title screen: press Enter, then b at the main menu to\n"
      "build a network or load one from a file.\n"
      "\n"
      "  -h, --help  print this help and exit\n"
      "  --version   print the version and the licence and exit\n"
      "\n"
      "bpnet runs on every x86-64 processor, bpnet186 only on x86-64-v3 ones (AVX2,\n"
      "FMA); both print the same bytes. The manual: man bpnet\n"
      "On aarch64: bpnet on every armv8-a processor, bpnet186 on armv8.2-a ones.\n"
      "The examples and their scripted sessions: %s\n",
      program.name, program.name, program.examples);
}

std::string version_text(const ProgramIdentity& program) {
  return printf_string("%s %s\n"
                       "Copyright (c) 2026 the bpnet authors. Licensed under the MIT License.\n",
                       program.name, program.version);
}

namespace {

// Writes the whole text and hands it to the system; 0, or 1 after saying on
// `error` why it could not be written.
int write_all(std::FILE* out, std::FILE* error, const std::string& text, const ProgramIdentity& program) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
  if (written) return 0;
  const int reason = errno != 0 ? errno : EIO;
  std::fputs(printf_string("%s: cannot write to standard output (%s); stopped\n", program.name,
                           std::strerror(reason))
                 .c_str(),
             error);
  return 1;
}

}  // namespace

std::optional<int> answer_arguments(std::span<const char* const> arguments, const ProgramIdentity& program,
                                    std::FILE* out, std::FILE* error) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments[0];
  const bool help = first == "-h" || first == "--help";
  const bool known = help || first == "--version";
  if (known && arguments.size() == 1) {
    return write_all(out, error, help ? usage_text(program) : version_text(program), program);
  }
  const char* wrong = known ? arguments[1] : arguments[0];
  std::fputs(printf_string("%s: unexpected argument '%s'\n", program.name, wrong).c_str(), error);
  std::fputs(usage_text(program).c_str(), error);
  std::fflush(error);
  return 2;
}
