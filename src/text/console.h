// Every byte the user types or sees passes through a Console: the program
// binds it to standard input and output, tests to a script and a string.
// The console knows nothing of dialogues; the reading rules live in dialogue.h.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/text_format.h"

constexpr int kEndOfInput = -1;

// Thrown by the dialogue helpers when standard input ends at a prompt. main
// catches it and ends the program; it is the only exception that crosses
// module boundaries.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("standard input ended") {}
};

class Console {
 public:
  virtual ~Console() = default;

  // Looks ahead without consuming: peek(0) is the next byte, peek(1) the one
  // after it. Reads from the source only as far as asked, so the bytes held
  // are never more than the reads look ahead (a number's length at most).
  int peek(std::size_t ahead = 0);
  // The next byte, or kEndOfInput.
  int get();

  virtual void write(std::string_view text) = 0;
  // ANSI home and clear on a terminal, a form feed otherwise.
  virtual void clear_screen() = 0;

 protected:
  virtual int read_byte() = 0;  // next byte from the source, or kEndOfInput

 private:
  std::string lookahead_;  // bytes looked at and not yet consumed, from lookahead_start_
  std::size_t lookahead_start_ = 0;
};

// Standard input and output (or any pair of C streams).
class StreamConsole final : public Console {
 public:
  StreamConsole(std::FILE* in, std::FILE* out, bool is_terminal);
  ~StreamConsole() override;
  void write(std::string_view text) override;
  void clear_screen() override;

 protected:
  int read_byte() override;

 private:
  std::FILE* in_;
  std::FILE* out_;
  bool is_terminal_;
};

// A console for tests: input from a script, output into a string.
class ScriptConsole final : public Console {
 public:
  explicit ScriptConsole(std::string script) : script_(std::move(script)) {}
  void write(std::string_view text) override { output_.append(text); }
  void clear_screen() override { output_.push_back('\f'); }
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  // What is left of the script, looked-ahead bytes included.
  std::string pending_input();

 protected:
  int read_byte() override;

 private:
  std::string script_;
  std::size_t position_ = 0;
  std::string output_;
};

// printf onto the console.
[[gnu::format(printf, 2, 3)]] void print(Console& console, const char* format, ...);
