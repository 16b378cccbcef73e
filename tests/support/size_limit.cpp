#include "support/size_limit.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string with_file_size_limit(std::size_t limit, const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "child failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(1);
    signal(SIGXFSZ, SIG_IGN);
    const std::string result = work();
    // A pipe is not a file: the limit does not apply to it.
    std::size_t sent = 0;
    while (sent < result.size()) {
      const ssize_t n = write(pipe_ends[1], result.data() + sent, result.size() - sent);
      if (n <= 0) _exit(1);
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}
