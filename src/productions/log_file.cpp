// The production log file.
#include "productions/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

LogFile::~LogFile() { close(); }

bool LogFile::open(const std::string& path) {
  // Closed before the new one is created: when both names are the same, the
  // old contents must not be written over the emptied file.
  close();
  // Only a regular file is written: a device or a pipe would swallow the log
  // or hold the program. Looked at before anything is opened, and once more
  // on the opened file before it is emptied.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return false;
  // Opened without waiting, in case a pipe took the name meanwhile.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(descriptor, 0) != 0) {
    ::close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  path_ = path;
  written_ = 0;
  return true;
}

void LogFile::close() {
  if (descriptor_ < 0) return;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && !failure_) failure_ = LogFailure{path_, std::strerror(errno)};
}

void LogFile::write(std::string_view text) {
  if (descriptor_ < 0) return;
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::write(descriptor_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : ENOSPC);
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
  written_ += static_cast<long long>(text.size());
}

void LogFile::fail(int error) {
  if (!failure_) failure_ = LogFailure{path_, std::strerror(error)};
  // Whatever part of this write got through goes again: the log ends with
  // the last whole entry.
  if (::ftruncate(descriptor_, written_) != 0) {
    // Nothing more can be done; the file keeps what the system let through.
  }
  ::close(descriptor_);
  descriptor_ = -1;
}

std::optional<LogFailure> LogFile::take_failure() {
  std::optional<LogFailure> failure = std::move(failure_);
  failure_.reset();
  return failure;
}
