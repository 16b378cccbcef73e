// The production log: a text file written from its start, owned by the
// production menu for one visit. The file is closed when the object goes,
// however the menu is left (a return, or the end of standard input unwinding
// through it), so whatever was written reaches the disk.
//
// Write errors (a full disk) are not reported: the writes are buffered and
// only fail later, and a failing log must never stop the run it records.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class LogFile {
 public:
  // Creates the file, or empties it when it exists; false when it cannot be
  // opened for writing. A file that was open before is closed first.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }

  // Nothing happens while the log is closed.
  void write(std::string_view text);
  // Hands everything written so far to the system.
  void flush();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
};
