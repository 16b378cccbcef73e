// A text file read the way the formatted conversions read it: numbers after
// any white space, the rest of a line skipped, the end found by skipping
// white space. The whole text is held in memory; the file itself stays open
// as long as the reader, so a file that is read again from its start (the
// production file) is read as it now stands.
//
// Files written on the system the program first ran on end their lines with
// CR LF and may end with a Ctrl-Z mark: CR is white space to every read, and
// the text ends at the first Ctrl-Z.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "text/file_identity.h"

class TextReader {
 public:
  // A reader over text already in memory (tests, or a file just read).
  TextReader(std::string text, std::string name);

  // Opens and reads the file; empty when it cannot be opened or read, or is
  // not a regular file (a folder, a pipe, a device).
  static std::optional<TextReader> open(const std::string& path);

  // Skips white space; true when nothing else is left. Otherwise the next
  // read starts at the character found.
  bool at_end_of_file();

  // Drops everything up to, not including, the next line end.
  void skip_line();

  // Skip white space, then read a number. When no number stands there the
  // result is empty and only the white space has been consumed.
  std::optional<long long> read_integer();
  std::optional<float> read_real();

  // Back to the start, with the file's present contents when it is open.
  void rewind();

  // The physical line (from 1) of the next character to be read.
  int line() const;
  // Up to 20 characters of text from the next character on, for messages.
  std::string upcoming_text() const;
  const std::string& name() const { return name_; }
  // The file being read; none for text given in memory.
  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void skip_blanks();
  int peek(std::size_t ahead) const;
  std::optional<std::string> read_number_text(bool real);

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string text_;
  std::string name_;
  std::optional<FileIdentity> identity_;
  std::size_t position_ = 0;
};
