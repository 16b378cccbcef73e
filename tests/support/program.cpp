#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

int count_of(const std::string& seen, std::string_view text) {
  int n = 0;
  for (std::size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) ++n;
  return n;
}

// In the child: the signals as a fresh program finds them, then the program.
[[noreturn]] void run_program(const ProgramSetup& setup) {
  if (chdir(setup.folder.c_str()) != 0) _exit(126);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
  if (setup.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
  std::vector<char*> argv{const_cast<char*>(setup.program.c_str())};
  for (const std::string& argument : setup.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(setup.program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

Program::Program(const ProgramSetup& setup) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (setup.on_terminal) {
    int terminal = -1;
    pid_ = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid_ == 0) run_program(setup);
    one_terminal_ = true;
    input_ = terminal;
    output_fd_ = terminal;
    return;
  }

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};  // [0] ours, [1] the program's
  if (setup.input_file.empty() && pipe2(in, O_CLOEXEC) != 0) return;
  if (setup.output_file.empty() && pipe2(out, O_CLOEXEC) != 0) return;
  if (setup.error_on_terminal) {
    if (openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) return;
    fcntl(err[0], F_SETFD, FD_CLOEXEC);
    fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(err, O_CLOEXEC) != 0) {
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
    run_program(setup);
  }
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
  const unsigned long long bit = 1ull << (signal - 1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      if (((mask & bit) != 0) == caught) return true;
    }
    read_available(1);
  }
  return false;
}

void Program::send(int signal) { kill(pid_, signal); }

Ending Program::wait() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  Ending ending;
  int status = 0;
  while (true) {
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
