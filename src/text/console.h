// src/text, the ground of the screens: the console, the dialogue helpers,
// pauses and menus, the number grammar, text files and formatting. It
// includes no other folder and knows nothing of networks.
//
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
// catches it and ends the program; it and OutputFailed are the only
// exceptions that cross module boundaries.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("standard input ended") {}
};

// Thrown by the console when standard output cannot be written (a reader
// that went away, a full disk): nobody sees the screens any more, so main
// ends the program the way it does at the end of input.
struct OutputFailed : std::runtime_error {
  explicit OutputFailed(int error_number)
      : std::runtime_error("standard output cannot be written"), error(error_number) {}
  int error;  // the errno value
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
  // Hands what was written to the system now rather than when it suits.
  virtual void flush() {}

  // Standard error, beside the screens and never among them. A status line
  // says how a long run goes: each call replaces it, and it is erased before
  // anything else is written and drawn again after a write that ends a line,
  // until hide_status. Only a terminal shows it; elsewhere it is dropped, and
  // status_shown() tells whether anyone would see it.
  virtual bool status_shown() const { return false; }
  virtual void show_status(std::string_view) {}
  virtual void hide_status() {}
  // One line (without its line end) about what the program did.
  virtual void note(std::string_view) {}

 protected:
  virtual int read_byte() = 0;  // next byte from the source, or kEndOfInput

 private:
  std::string lookahead_;  // bytes looked at and not yet consumed, from lookahead_start_
  std::size_t lookahead_start_ = 0;
};

// Standard input and output (or any pair of C streams), and standard error
// for notes and, when it is a terminal, the status line. A write or flush
// of the output that fails throws OutputFailed; what cannot be written to
// standard error is lost.
class StreamConsole final : public Console {
 public:
  StreamConsole(std::FILE* in, std::FILE* out, bool is_terminal, std::FILE* error = nullptr,
                bool error_is_terminal = false);
  ~StreamConsole() override;
  void write(std::string_view text) override;
  void clear_screen() override;
  void flush() override;
  bool status_shown() const override { return error_ != nullptr && error_is_terminal_; }
  void show_status(std::string_view text) override;
  void hide_status() override;
  void note(std::string_view line) override;

 protected:
  int read_byte() override;

 private:
  [[noreturn]] void fail(int error_number);
  void draw_status();
  void erase_status();
  void write_error(std::string_view text);

  std::FILE* in_;
  std::FILE* out_;
  bool is_terminal_;
  std::FILE* error_;
  bool error_is_terminal_;
  bool status_on_screen_ = false;
  std::string status_;  // drawn again after output, while not empty
};

// A console for tests: input from a script, output into a string.
class ScriptConsole final : public Console {
 public:
  explicit ScriptConsole(std::string script) : script_(std::move(script)) {}
  void write(std::string_view text) override { output_.append(text); }
  void clear_screen() override { output_.push_back('\f'); }
  void note(std::string_view line) override { notes_.append(line).push_back('\n'); }
  const std::string& output() const { return output_; }
  // The notes, each with its line end.
  const std::string& notes() const { return notes_; }
  // What is left of the script, looked-ahead bytes included.
  std::string pending_input();

 protected:
  int read_byte() override;

 private:
  std::string script_;
  std::size_t position_ = 0;
  std::string output_;
  std::string notes_;
};

// printf onto the console.
[[gnu::format(printf, 2, 3)]] void print(Console& console, const char* format, ...);
