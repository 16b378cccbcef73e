// A text file read the way the formatted conversions read it: numbers after
// any white space, the rest of a line skipped, the end found by skipping
// white space. The file is read in pieces as the reading goes: whatever its
// size, and however long a line, a comment or a word in it, the reader holds
// no more than one piece and the few characters a read looks ahead.
//
// The text is the file as it stands when it is opened or set back to its
// start, up to the size it had then: the production file, read again from
// its start for every run, is read as it now stands, and a file that grows
// while it is read (a log written from its own productions) ends where it
// ended. A read error part way through ends the text there.
//
// Files written on the system the program first ran on end their lines with
// CR LF and may end with a Ctrl-Z mark: CR is white space to every read, and
// the text ends at the first Ctrl-Z.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "text/file_identity.h"

class TextReader {
 public:
  // A reader over text already in memory (tests).
  TextReader(std::string text, std::string name);

  // Opens the file; empty when it cannot be opened or read, or is not a
  // regular file (a folder, a pipe, a device).
  static std::optional<TextReader> open(const std::string& path);

  // Skips white space; true when nothing else is left. Otherwise the next
  // read starts at the character found.
  bool at_end_of_file();

  // Drops everything up to, not including, the next line end.
  void skip_line();

  // Skip white space, then read a number. When no number stands there (or
  // one longer than any number can be, see number_syntax.h) the result is
  // empty and only the white space has been consumed.
  std::optional<long long> read_integer();
  std::optional<float> read_real();
  // The same, or a value that is not finite as printf's %f writes it: inf,
  // -inf, nan, -nan (an optional sign, any case). Only the network file,
  // which the program writes itself, takes these.
  std::optional<float> read_written_real();

  // Back to the start, with the file's present contents when it is open.
  void rewind();

  // The physical line (from 1) of the next character to be read.
  int line() const { return line_; }
  // Up to 20 characters of text from the next character on, for messages.
  std::string upcoming_text() const;
  const std::string& name() const { return name_; }
  // The file being read; none for text given in memory.
  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // The byte ahead characters after the next one to be read, or -1 past the
  // end of the text.
  int peek(std::size_t ahead) const {
    return position_ + ahead < buffer_.size() ? static_cast<unsigned char>(buffer_[position_ + ahead])
                                              : peek_beyond_buffer(ahead);
  }
  int peek_beyond_buffer(std::size_t ahead) const;
  void read_piece() const;
  void start_reading();
  void skip_blanks();
  std::optional<std::string> read_number_text(bool real);

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string name_;
  std::optional<FileIdentity> identity_;
  // The text read and not yet dropped; the next character to be read is at
  // position_. Reading more drops what lies before it, so looking ahead is
  // what fills the buffer, never the text already read.
  mutable std::string buffer_;
  mutable std::size_t position_ = 0;
  mutable std::uint64_t unread_ = 0;  // bytes the file may still give
  mutable bool source_ended_ = true;
  int line_ = 1;
};
