// The production log: a text file written from its start, owned by the
// production menu for one visit. The file is closed when the object goes,
// however the menu is left (a return, or the end of standard input unwinding
// through it), so whatever was written reaches the disk.
//
// Each write goes to the system at once, whole or not at all: when it fails
// (a full disk, a file-size limit) the file is cut back to what it held
// before that write and closed, and the failure waits, with the system's
// reason, until the menu reports it. A failing log never stops the run it
// records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A log that could not be written, with the system's words for why.
struct LogFailure {
  std::string file;
  std::string reason;  // "No space left on device"
};

class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // Creates the file, or empties it when it exists; false when it cannot be
  // opened for writing or the name stands for anything but a regular file (a
  // folder, a device such as /dev/full, a pipe). A file that was open before
  // is closed first.
  bool open(const std::string& path);
  // A close that fails is a failure like a write that fails.
  void close();
  bool is_open() const { return descriptor_ >= 0; }
  // The name it was last opened under.
  const std::string& path() const { return path_; }

  // Nothing happens while the log is closed.
  void write(std::string_view text);

  // The first failure since it was last asked for, if any; the file it
  // concerns is closed by then.
  std::optional<LogFailure> take_failure();

 private:
  void fail(int error);

  int descriptor_ = -1;
  std::string path_;
  long long written_ = 0;  // bytes of whole writes in the file
  std::optional<LogFailure> failure_;
};
