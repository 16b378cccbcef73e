/*
 * Runs the program in a child process and talks to it through pipes or pseudo-terminals. The
 * constructor forks and wires up standard input, output and error. type writes input, and
 * read_available gathers whatever is ready into output_ and error_; the waits call it in loops
 * bounded by kPatience. A stream whose end has been read is set to -1, and once both are, the
 * waits stop early. wait reaps the child and sets ended_, so the destructor kills only a program
 * that is still running.
 */
#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>  // macOS: forkpty and openpty
#endif

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/command.h"

namespace {

int count_of(const std::string& seen, std::string_view text) {
  int n = 0;
  // Matches may overlap: "aa" occurs twice in "aaa".
  for (std::size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) ++n;
  return n;
}

// pipe2(ends, O_CLOEXEC), or where there is none (macOS) pipe and then
// fcntl: no other thread of the tests forks in between.
int pipe_closed_on_exec(int ends[2]) {
#if defined(__APPLE__)
  // Close-on-exec keeps our pipe ends out of other children, where a stray copy of a write end
  // would keep the program from ever seeing the end of its input.
  if (pipe(ends) != 0) return -1;
  for (int i = 0; i < 2; ++i) fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  return 0;
#else
  return pipe2(ends, O_CLOEXEC);
#endif
}

// In the child: the signals as a fresh program finds them, then the program.
[[noreturn]] void run_program(const ProgramSetup& setup, const Command& program) {
  // Exit codes 126 and 127 tell a failed chdir or open apart from a failed exec.
  if (chdir(setup.folder.c_str()) != 0) _exit(126);
  sigset_t none;
  sigemptyset(&none);
  // Blocked and ignored signals carry over through fork and exec, so the test process's own
  // settings are undone here.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
  if (setup.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
  program.exec();
  _exit(127);
}

// The SigCgt line of /proc/<pid>/status: a bit for each signal caught.
struct CaughtMask {
  bool seen = false;
  unsigned long long bits = 0;
  // Bit signal-1 stands for the signal: SIGINT, which is 2, is bit 1, value 0x2.
  bool has(int signal) const { return (bits >> (signal - 1) & 1) != 0; }
};

CaughtMask caught_mask(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The mask is hexadecimal; a missing file or line leaves seen false.
    if (line.rfind("SigCgt:", 0) == 0) return {true, std::stoull(line.substr(7), nullptr, 16)};
  }
  return {};
}

}  // namespace

Program::Program(const ProgramSetup& setup) {
  const Command program{setup.program, setup.arguments};
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (setup.on_terminal) {
    int terminal = -1;
    // All three streams share the terminal descriptor, sized 24 rows by 80 columns; one_terminal_
    // keeps it from being closed twice.
    pid_ = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid_ == 0) run_program(setup, program);
    one_terminal_ = true;
    input_ = terminal;
    output_fd_ = terminal;
    return;
  }

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};  // [0] ours, [1] the program's
  if (setup.input_file.empty() && pipe_closed_on_exec(in) != 0) return;
  if (setup.output_file.empty() && pipe_closed_on_exec(out) != 0) return;
  if (setup.error_on_terminal) {
    if (openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) return;
    fcntl(err[0], F_SETFD, FD_CLOEXEC);
    fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe_closed_on_exec(err) != 0) {
    return;
  }

  pid_ = fork();
  if (pid_ == 0) {
    const int stdin_fd =
        setup.input_file.empty() ? in[0] : open(setup.input_file.c_str(), O_RDONLY | O_CLOEXEC);
    const int stdout_fd =
        setup.output_file.empty() ? out[1] : open(setup.output_file.c_str(), O_WRONLY | O_CLOEXEC);
    if (stdin_fd < 0 || stdout_fd < 0) _exit(126);
    // dup2 clears close-on-exec on the copies; every other descriptor goes.
    dup2(stdin_fd, STDIN_FILENO);
    dup2(stdout_fd, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    run_program(setup, program);
  }
  // The parent closes the child's ends, so our reads see end of file once the program closes them
  // or ends.
  for (const int fd : {in[0], out[1], err[1]}) {
    if (fd >= 0) close(fd);
  }
  input_ = in[1];
  output_fd_ = out[0];
  error_fd_ = err[0];
}

Program::~Program() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (!one_terminal_ && output_fd_ >= 0) close(output_fd_);
  if (error_fd_ >= 0) close(error_fd_);
}

void Program::type(std::string_view text) {
  while (!text.empty() && input_ >= 0) {
    const ssize_t n = write(input_, text.data(), text.size());
    // An interrupted write is retried; any other failure drops the rest of the text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Program::read_available(int timeout_ms) {
  pollfd ready[2];
  int count = 0;
  if (output_fd_ >= 0) ready[count++] = {output_fd_, POLLIN, 0};
  if (error_fd_ >= 0) ready[count++] = {error_fd_, POLLIN, 0};
  // One poll waits up to timeout_ms for either stream; each ready stream then gets a single read
  // of at most 64 KiB, so a call may leave data for the next one.
  if (count == 0 || poll(ready, static_cast<nfds_t>(count), timeout_ms) <= 0) return;
  for (int i = 0; i < count; ++i) {
    if (ready[i].revents == 0) continue;
    const int fd = ready[i].fd;
    std::string& into = fd == output_fd_ ? output_ : error_;
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // The end, or EIO from a terminal whose program has gone.
      if (fd == output_fd_) {
        // On one terminal this descriptor is also input_, and it stays open for the destructor to
        // close.
        if (!one_terminal_) close(fd);
        output_fd_ = -1;
      } else {
        close(fd);
        error_fd_ = -1;
      }
    }
  }
}

bool Program::pump_until(const std::string& stream, std::string_view text, int times) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (count_of(stream, text) < times) {
    // Gives up at the deadline or once both streams have ended, since nothing more can arrive.
    if (std::chrono::steady_clock::now() > deadline || (output_fd_ < 0 && error_fd_ < 0)) return false;
    read_available(100);
  }
  return true;
}

bool Program::wait_for_output(std::string_view text, int times) { return pump_until(output_, text, times); }
bool Program::wait_for_error(std::string_view text, int times) { return pump_until(error_, text, times); }

void Program::close_output() {
  if (output_fd_ >= 0 && !one_terminal_) close(output_fd_);
  output_fd_ = -1;
}

bool Program::wait_until_catches(int signal, bool caught) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const CaughtMask mask = caught_mask(pid_);
    if (mask.seen && mask.has(signal) == caught) return true;
    // Reading in between keeps the program's pipes from filling while it is checked about every
    // millisecond.
    read_available(1);
  }
  return false;
}

void Program::send(int signal) { kill(pid_, signal); }

namespace {

void do_nothing(int) {}

// A child that catches SIGUSR2 and leaves SIGUSR1 at its default, seen
// from outside.
std::optional<std::string> find_why_catching_unseen() {
  int ready[2];
  if (pipe(ready) != 0) return "no pipe for the check of /proc/<pid>/status";
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGUSR1, SIG_DFL);
    signal(SIGUSR2, do_nothing);
    // The byte is written only after both handlers are set, so the parent reads the mask after
    // they are in place.
    if (write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  const CaughtMask mask = started ? caught_mask(child) : CaughtMask{};
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (!mask.seen) return "the signals a process catches cannot be seen here (no /proc/<pid>/status)";
  // A true view shows SIGUSR2 caught and SIGUSR1 not; anything else means the mask is not the
  // program's own.
  if (mask.has(SIGUSR1) || !mask.has(SIGUSR2)) return "/proc/<pid>/status does not show the signals the program catches (as under emulation)";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Program::why_catching_unseen() {
  // A local static, so the check forks only once per test process.
  static const std::optional<std::string> why = find_why_catching_unseen();
  return why;
}

Ending Program::wait() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  Ending ending;
  int status = 0;
  while (true) {
    // Reading while waiting lets a program that writes a lot finish instead of blocking on a full
    // pipe.
    read_available(20);
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  ended_ = true;
  // What was written before the end is still in the pipes.
  const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((output_fd_ >= 0 || error_fd_ >= 0) && std::chrono::steady_clock::now() < drained) {
    read_available(100);
  }
  ending.exited = WIFEXITED(status);
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  return ending;
}
