// The two consoles and the printf helpers.
#include "text/console.h"

#include <sys/ioctl.h>

#include <cerrno>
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

namespace {

// Back to the start of the line, and clear it to its end.
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

StreamConsole::StreamConsole(std::FILE* in, std::FILE* out, bool is_terminal, std::FILE* error,
                             bool error_is_terminal)
    : in_(in), out_(out), is_terminal_(is_terminal), error_(error), error_is_terminal_(error_is_terminal) {}

// A destructor may not throw: whatever could not be written is lost, and
// main has already said so or flushed successfully.
StreamConsole::~StreamConsole() {
  erase_status();
  std::fflush(out_);
}

void StreamConsole::write(std::string_view text) {
  const bool was_on_screen = status_on_screen_;
  if (status_on_screen_) erase_status();
  // The error indicator also catches a flush that failed elsewhere (the
  // one before the "clear" command runs).
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_)) fail(errno);
  // Back under what was written, so that it stays in view however fast the
  // lines come; only at the start of a line, which it takes whole.
  if (was_on_screen && !status_.empty() && text.ends_with('\n')) draw_status();
}

void StreamConsole::flush() {
  if (std::fflush(out_) != 0 || std::ferror(out_)) fail(errno);
}

void StreamConsole::show_status(std::string_view text) {
  if (!status_shown()) return;
  status_ = text;
  draw_status();
}

void StreamConsole::hide_status() {
  status_.clear();
  erase_status();
}

void StreamConsole::draw_status() {
  // On one screen with the output, the status line comes after everything
  // written so far.
  if (is_terminal_) flush();
  // Longer than the terminal is wide, it would wrap and leave a line behind
  // that no erasing reaches.
  winsize size{};
  const int columns = ::ioctl(::fileno(error_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
  std::string line{"\r"};
  line.append(std::string_view{status_}.substr(0, static_cast<std::size_t>(columns - 1)));
  line.append("\x1b[K");
  write_error(line);
  status_on_screen_ = true;
}

void StreamConsole::note(std::string_view line) {
  if (error_ == nullptr) return;
  erase_status();
  std::string text{line};
  text.push_back('\n');
  write_error(text);
}

void StreamConsole::erase_status() {
  if (!status_on_screen_) return;
  status_on_screen_ = false;
  write_error(kEraseLine);
}

void StreamConsole::write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), error_);
  std::fflush(error_);
}

void StreamConsole::fail(int error_number) {
  // A failure seen only through the error indicator may have left no errno.
  throw OutputFailed{error_number != 0 ? error_number : EIO};
}

void StreamConsole::clear_screen() {
  // A pipe or a file gets the classic page break, so transcripts show where
  // each screen starts and carry no terminal codes.
  write(is_terminal_ ? std::string_view{"\x1b[H\x1b[2J"} : std::string_view{"\f"});
}

int StreamConsole::read_byte() {
  // Whatever was written must be on the screen before the user is asked.
  flush();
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
