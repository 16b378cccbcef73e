// The save's temporary file and the signal handler that removes it.
#include "storage/temporary_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// What the handler may touch: a fixed buffer and a flag, set only while the
// ending signals are blocked.
char g_path[PATH_MAX];
volatile sig_atomic_t g_armed = 0;

struct sigaction g_before[kSignalCount];
bool g_installed[kSignalCount];

extern "C" void remove_then_end(int signal_number) {
  if (g_armed != 0) ::unlink(g_path);
  g_armed = 0;
  // SA_RESETHAND has put the default action back, and the signal is blocked
  // while this runs: raised again, it ends the program as soon as the
  // handler returns.
  ::raise(signal_number);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

// Blocks the ending signals for as long as it lives; errno passes through.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~SignalsHeld() {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    errno = error;
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Only a signal at its default action is taken over: one the user ignores
// (nohup, a file-size limit with SIGXFSZ ignored) stays ignored, and the
// write that fails is handled like any other failed write.
void install_handlers() {
  struct sigaction action {};
  action.sa_handler = remove_then_end;
  action.sa_mask = ending_signals();
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < kSignalCount; ++i) {
    g_installed[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &g_before[i]) != 0) continue;
    if ((g_before[i].sa_flags & SA_SIGINFO) != 0 || g_before[i].sa_handler != SIG_DFL) continue;
    g_installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void restore_handlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) sigaction(kEndingSignals[i], &g_before[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& folder)
    : path_((folder / "bpnet-save-XXXXXX").string()) {
  if (path_.size() >= sizeof g_path) {
    error_ = ENAMETOOLONG;
    return;
  }
  const SignalsHeld held;
  install_handlers();
  descriptor_ = ::mkstemp(path_.data());
  if (descriptor_ < 0) {
    error_ = errno;
    restore_handlers();
    return;
  }
  std::memcpy(g_path, path_.c_str(), path_.size() + 1);
  g_armed = 1;
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ < 0) return;
  const SignalsHeld held;
  if (!renamed_) ::unlink(path_.c_str());
  g_armed = 0;
  restore_handlers();
}

int TemporaryFile::rename_to(const std::string& path) {
  const SignalsHeld held;
  if (std::rename(path_.c_str(), path.c_str()) != 0) return errno;
  renamed_ = true;
  g_armed = 0;
  return 0;
}
