// The two consoles and the printf helpers.
#include "text/console.h"

#include <cstdarg>

int Console::peek(std::size_t ahead) {
  while (lookahead_.size() - lookahead_start_ <= ahead) {
    const int byte = read_byte();
    if (byte == kEndOfInput) return kEndOfInput;
    lookahead_.push_back(static_cast<char>(byte));
  }
  return static_cast<unsigned char>(lookahead_[lookahead_start_ + ahead]);
}

int Console::get() {
  if (lookahead_start_ == lookahead_.size()) return read_byte();
  const int byte = static_cast<unsigned char>(lookahead_[lookahead_start_++]);
  // Consumed bytes go as soon as they are half of what is held.
  if (lookahead_start_ == lookahead_.size()) {
    lookahead_.clear();
    lookahead_start_ = 0;
  } else if (lookahead_start_ >= 64 && lookahead_start_ * 2 >= lookahead_.size()) {
    lookahead_.erase(0, lookahead_start_);
    lookahead_start_ = 0;
  }
  return byte;
}

StreamConsole::StreamConsole(std::FILE* in, std::FILE* out, bool is_terminal)
    : in_(in), out_(out), is_terminal_(is_terminal) {}

StreamConsole::~StreamConsole() { std::fflush(out_); }

void StreamConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
}

void StreamConsole::clear_screen() {
  // A pipe or a file gets the classic page break, so transcripts show where
  // each screen starts and carry no terminal codes.
  write(is_terminal_ ? std::string_view{"\x1b[H\x1b[2J"} : std::string_view{"\f"});
}

int StreamConsole::read_byte() {
  // Whatever was written must be on the screen before the user is asked.
  std::fflush(out_);
  const int byte = std::fgetc(in_);
  return byte == EOF ? kEndOfInput : byte;
}

std::string ScriptConsole::pending_input() {
  std::string rest;
  for (int ahead = 0; peek(static_cast<std::size_t>(ahead)) != kEndOfInput; ++ahead) {
    rest.push_back(static_cast<char>(peek(static_cast<std::size_t>(ahead))));
  }
  return rest;
}

int ScriptConsole::read_byte() {
  if (position_ >= script_.size()) return kEndOfInput;
  return static_cast<unsigned char>(script_[position_++]);
}

void print(Console& console, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  console.write(vprintf_string(format, args));
  va_end(args);
}
