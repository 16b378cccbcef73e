/*
 * Measures peak memory growth in a forked child. The child resets its peak, runs the work and
 * sends the growth through a pipe as decimal text. The parent then turns the child's exit code and
 * that text into the result.
 */
#include "support/peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// The peak resident memory of this process, in kB, or -1.
long long peak_kilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is in kB; stoll skips the spaces after the colon and stops at " kB".
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

// Exit code for a child that could not reset or read its peak; the parent turns it into none.
constexpr int kCannotTell = 2;

}  // namespace

std::optional<long long> peak_memory_growth(const std::function<bool()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // "5" sets the peak back to what is resident now.
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";
      reset.flush();
      if (!reset) _exit(kCannotTell);
    }
    const long long before = peak_kilobytes();
    if (before < 0) _exit(kCannotTell);
    bool right = false;
    try {
      right = work();
    } catch (...) {
      _exit(1);
    }
    if (!right) _exit(1);
    // kB to bytes: a peak 100 kB above the start gives 102400.
    const std::string growth = std::to_string((peak_kilobytes() - before) * 1024);
    if (write(pipe_ends[1], growth.data(), growth.size()) != static_cast<ssize_t>(growth.size())) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string text;
  char buffer[64];
  ssize_t n = 0;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotTell) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
  return std::stoll(text);
}
