// The production log file.
#include "productions/log_file.h"

#include <fcntl.h>
#include <unistd.h>

bool LogFile::open(const std::string& path) {
  // Closed before the new one is created: when both names are the same, the
  // old contents must not be written over the emptied file.
  close();
  // Opened without waiting: a pipe that nobody reads is refused at once
  // instead of holding the program until a reader comes.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  if (::fcntl(descriptor, F_SETFL, O_WRONLY) != 0) {
    ::close(descriptor);
    return false;
  }
  file_.reset(::fdopen(descriptor, "w"));
  if (!file_) ::close(descriptor);
  return file_ != nullptr;
}

void LogFile::close() { file_.reset(); }

void LogFile::write(std::string_view text) {
  if (file_) std::fwrite(text.data(), 1, text.size(), file_.get());
}

void LogFile::flush() {
  if (file_) std::fflush(file_.get());
}
