/*
 * Turns the arguments after the program's name into either an exit status or options for the
 * session. answer_arguments looks only at the first argument: a leading --seed or --trace hands
 * the whole list to read_session_options, which walks it as option/value pairs. -h, --help or
 * --version standing alone is written through write_all, and anything else is refused with the
 * usage on the error stream. seed_from_text checks a seed's digits, range and exactness as a
 * float. refuse prints one complaint and then the usage.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/text_format.h"

std::string usage_text(const ProgramIdentity& program) {
  return printf_string(
      "Usage: %s [--seed N] [--trace FILE]\n"
      "       %s -h | --help | --version\n"
      "\n"
      "An interactive, menu-driven simulator of feed-forward networks trained by\n"
      "back-propagation. It reads its whole dialogue (command letters, numbers,\n"
      "file names) from standard input, typed at the terminal or piped in from a\n"
      "script, as in: %s < session.txt\n"
      "A session begins at the title screen: press Enter, then b at the main menu to\n"
      "build a network or load one from a file.\n"
      "\n"
      "  -h, --help  print this help and exit\n"
      "  --version   print the version and the licence and exit\n"
      "  --seed N    start the random weights from N, not from the clock: a whole\n"
      "              number from 0 to 2147483648 that a float holds exactly (every\n"
      "              one up to 16777216); 0 starts as the clock's 0 does, at 2^31\n"
      "  --trace FILE  write a CSV row for every epoch trained to FILE: network,\n"
      "              epoch, eta, alpha, error, seconds and the seed\n"
      "\n"
      "bpnet runs on every x86-64 processor, bpnet186 only on x86-64-v3 ones (AVX2,\n"
      "FMA); both print the same bytes. The manual: man bpnet\n"
      "On aarch64: bpnet on every armv8-a processor, bpnet186 on armv8.2-a ones.\n"
      "The examples and their scripted sessions: %s\n",
      program.name, program.name, program.name, program.examples);
}

std::string version_text(const ProgramIdentity& program) {
  return printf_string("%s %s\n"
                       "Copyright (c) 2026 the bpnet authors. Licensed under the MIT License.\n",
                       program.name, program.version);
}

std::optional<float> seed_from_text(std::string_view text) {
  // Ten digits at most (9999999999) keeps the running value far inside long long, so the loop
  // cannot overflow before the range check.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  constexpr long long kLargest = 2147483648LL;  // 2^31, the largest state
  if (value > kLargest) return std::nullopt;
  // Zero becomes 2^31, the same state the clock's zero product starts from.
  if (value == 0) return static_cast<float>(kLargest);
  const auto seed = static_cast<float>(value);
  // Above 2^24 not every whole number survives the float: 16777217 rounds to 16777216, differs
  // when cast back and is refused, while 16777218 is exact and accepted.
  if (static_cast<long long>(seed) != value) return std::nullopt;
  return seed;
}

namespace {

// Always yields 2, the exit status of a wrong argument.
int refuse(const std::string& what, const ProgramIdentity& program, std::FILE* error) {
  std::fputs(printf_string("%s: %s\n", program.name, what.c_str()).c_str(), error);
  std::fputs(usage_text(program).c_str(), error);
  std::fflush(error);
  return 2;
}

// --seed N and --trace FILE, in any order, each at most once.
std::optional<int> read_session_options(std::span<const char* const> arguments, const ProgramIdentity& program,
                                        std::FILE* error, SessionOptions* session) {
  SessionOptions read;
  // Steps by two because each option's value sits right after it at i + 1.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string_view option = arguments[i];
    const bool seed = option == "--seed";
    // A repeated --seed or --trace, or any other word in an option's place (even -h), is refused
    // as an unexpected argument.
    if ((!seed && option != "--trace") || (seed ? read.seed.has_value() : read.trace.has_value())) {
      return refuse(printf_string("unexpected argument '%s'", arguments[i]), program, error);
    }
    // An option that ends the list has no value to take.
    if (i + 1 == arguments.size()) return refuse(printf_string("%s needs a value", arguments[i]), program, error);
    const std::string_view value = arguments[i + 1];
    if (seed) {
      read.seed = seed_from_text(value);
      if (!read.seed) {
        return refuse(printf_string("--seed takes a whole number from 0 to 2147483648 that a float holds, not '%s'",
                                    arguments[i + 1]),
                      program, error);
      }
    } else {
      if (value.empty()) return refuse("--trace needs a file name", program, error);
      read.trace = std::string{value};
    }
  }
  // The session is written only after every pair passes, so a refusal leaves it untouched; a null
  // session only checks the arguments.
  if (session != nullptr) *session = read;
  return std::nullopt;
}

// Writes the whole text and hands it to the system; 0, or 1 after saying on
// `error` why it could not be written.
int write_all(std::FILE* out, std::FILE* error, const std::string& text, const ProgramIdentity& program) {
  // Cleared so that only this write's failure is reported; when the failing call sets no errno,
  // EIO stands in as the reason.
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
                                    std::FILE* out, std::FILE* error, SessionOptions* session) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments[0];
  // Once the list starts with an option, help and version are no longer recognised anywhere in it.
  if (first == "--seed" || first == "--trace") return read_session_options(arguments, program, error, session);
  const bool help = first == "-h" || first == "--help";
  const bool known = help || first == "--version";
  if (known && arguments.size() == 1) {
    return write_all(out, error, help ? usage_text(program) : version_text(program), program);
  }
  // After a known first word, the extra second argument is the one named as wrong.
  const char* wrong = known ? arguments[1] : arguments[0];
  std::fputs(printf_string("%s: unexpected argument '%s'\n", program.name, wrong).c_str(), error);
  std::fputs(usage_text(program).c_str(), error);
  std::fflush(error);
  return 2;
}
