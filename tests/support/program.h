// The real program in a child process, for tests of what only a whole
// process shows: signals, pipes, terminals, exit statuses. Every wait is
// bounded; a program still running when its Program goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ProgramSetup {
  std::filesystem::path folder;  // the working folder
  // Standard input: this file when given, otherwise a pipe fed by type().
  std::filesystem::path input_file;
  // Standard output: this file when given (/dev/full), otherwise a pipe.
  std::filesystem::path output_file;
  // Standard error on a pseudo-terminal of its own instead of a pipe.
  bool error_on_terminal = false;
  // All three on one pseudo-terminal, as a user at a terminal has them;
  // the other choices above are then unused.
  bool on_terminal = false;
  bool ignore_sigpipe = false;
  // The program and its arguments.
  std::string program = BPNET_PROGRAM;
  std::vector<std::string> arguments;
};

struct Ending {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
};

class Program {
 public:
  explicit Program(const ProgramSetup& setup);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Writes to standard input (the pipe, or the terminal as typed keys).
  void type(std::string_view text);

  // Reads whatever the program writes, into output() and error() (or all
  // into output() on one terminal), until the text has appeared `times`
  // times in output() or error(), or the time is up. True when it appeared.
  bool wait_for_output(std::string_view text, int times = 1);
  bool wait_for_error(std::string_view text, int times = 1);
  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }

  // Closes the reading end of standard output: the program's next write
  // there fails.
  void close_output();

  // Whether the program has a handler of its own for the signal; waits for
  // that to become `caught` until the time is up. Read from
  // /proc/<pid>/status: see why_catching_unseen.
  bool wait_until_catches(int signal, bool caught = true);

  // Why the signals a process catches cannot be seen here, or none: there
  // is no /proc/<pid>/status (macOS), or it shows what an emulator catches
  // for the program (qemu's user mode catches every signal itself). A test
  // that waits on them is skipped with this reason.
  static std::optional<std::string> why_catching_unseen();
  void send(int signal);

  // Reads everything left and waits for the end; kills the program when
  // the time is up.
  Ending wait();

  pid_t pid() const { return pid_; }

  static constexpr std::chrono::seconds kPatience{60};

 private:
  bool pump_until(const std::string& stream, std::string_view text, int times);
  void read_available(int timeout_ms);

  pid_t pid_ = -1;
  int input_ = -1;  // our end of standard input, or the terminal
  int output_fd_ = -1;
  int error_fd_ = -1;
  bool one_terminal_ = false;
  std::string output_;
  std::string error_;
  bool ended_ = false;
};
