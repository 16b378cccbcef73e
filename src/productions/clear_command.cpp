// Handing "clear" to the command interpreter.
#include "productions/clear_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// The child gets this process's environment, so clear sees the same TERM.
extern char** environ;

void run_clear_command() {
  std::fflush(nullptr);

  posix_spawn_file_actions_t actions;
  // If the actions cannot be set up, nothing is run and the screen is not cleared.
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (isatty(STDOUT_FILENO) != 1) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  char shell_name[] = "sh";
  char option[] = "-c";
  char command_line[] = "clear";
  char* arguments[] = {shell_name, option, command_line, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", &actions, nullptr, arguments, environ) == 0) {
    int status = 0;
    // The wait is retried when a signal interrupts it, so the function returns only once the child
    // has ended or waiting fails for another reason.
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
