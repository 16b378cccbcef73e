// The trace of training: opening its file, its rows, and a write that fails.
#include "learning/training_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/text_format.h"

namespace {

constexpr const char* kHeader = "network,epoch,eta,alpha,error,seconds,seed\r\n";
// Handed to the system at least this often while an "l" runs.
constexpr auto kFlushEvery = std::chrono::milliseconds(500);
constexpr int kEpochsShownMax = 32767;  // where the menu's count sticks
// Rows held before they go, whatever the clock says.
constexpr std::size_t kPendingMax = 1 << 16;

}  // namespace

std::unique_ptr<TrainingTrace> TrainingTrace::open(const std::string& name, std::string& reason) {
  // A device or a pipe is refused before it is opened: opening a pipe
  // would wait for a reader.
  struct stat before {};
  if (::stat(name.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    reason = S_ISDIR(before.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return nullptr;
  }
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    reason = "not a regular file";
    return nullptr;
  }
  std::unique_ptr<TrainingTrace> trace{new TrainingTrace(fd, name)};
  trace->pending_ = kHeader;
  if (const int error = trace->write_pending(); error != 0) {
    reason = std::strerror(error);
    return nullptr;
  }
  return trace;
}

TrainingTrace::~TrainingTrace() {
  if (fd_ >= 0) {
    write_pending();
    ::close(fd_);
  }
}

void TrainingTrace::begin(const SimulatorState& state, Console& console) {
  console_ = &console;
  network_ = state.networks_made;
  epochs_before_ = state.epochs_run;
  start_ = Clock::now();
  last_flush_ = start_;
}

void TrainingTrace::add(int epochs_done, const LearningParameters& after, float error) {
  if (fd_ < 0) return;
  const Clock::time_point now = Clock::now();
  pending_ += printf_string("%d,%d,%.9g,%.9g,%.9g,%.6f,%.0f\r\n", network_,
                            std::min(epochs_before_ + epochs_done, kEpochsShownMax), double{after.eta},
                            double{after.alpha}, double{error},
                            std::chrono::duration<double>(now - start_).count(), double{seed_});
  if (now - last_flush_ >= kFlushEvery || pending_.size() >= kPendingMax) {
    last_flush_ = now;
    flush();
  }
}

void TrainingTrace::end() { flush(); }

int TrainingTrace::write_pending() {
  std::size_t done = 0;
  int error = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0) {
    written_ += pending_.size();
  } else if (done > 0) {
    // Part of a row would be left at the end: the file goes back to whole rows.
    if (::ftruncate(fd_, static_cast<off_t>(written_)) == 0) ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
  }
  pending_.clear();
  return error;
}

void TrainingTrace::flush() {
  if (fd_ < 0 || pending_.empty()) return;
  const int error = write_pending();
  if (error == 0) return;
  ::close(fd_);
  fd_ = -1;
  if (console_ != nullptr) {
    console_->note(printf_string("The trace cannot be written to %s (%s); tracing stopped, training goes on.",
                                 name_.c_str(), std::strerror(error)));
  }
}
