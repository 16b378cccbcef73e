#include "support/size_limit.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Forks; the child runs limit (false: give up), then the work, and sends
// the work's text back through a pipe.
std::string in_child(const std::function<bool()>& limit, const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "child failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (!limit()) _exit(1);
    const std::string result = work();
    // A pipe is not a file: the size limit does not apply to it.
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

// The address space mapped now, in bytes; 0 when it cannot be told.
std::size_t address_space_in_use() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Maps the stack as deep as the work may want it: growing the stack later
// would take address space from the room, or fail.
[[gnu::noinline]] void touch_stack() {
  volatile char depth[512 * 1024];
  for (std::size_t i = 0; i < sizeof depth; i += 4096) depth[i] = 0;
}

// Whether a mapping well beyond the room is refused: a limit that is taken
// but not applied (qemu's user mode) would let the heap grow until the
// machine's memory ran out.
bool limit_enforced(std::size_t room) {
  const std::size_t beyond = room + (std::size_t{64} << 20);
  void* block = mmap(nullptr, beyond, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return true;
  munmap(block, beyond);
  return false;
}

}  // namespace

std::string with_file_size_limit(std::size_t limit, const std::function<std::string()>& work) {
  return in_child(
      [limit] {
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) return false;
        signal(SIGXFSZ, SIG_IGN);
        return true;
      },
      work);
}

std::string with_memory_room(std::size_t room, const std::function<std::string()>& work) {
  return in_child(
      [room] {
        touch_stack();
        const std::size_t in_use = address_space_in_use();
        if (in_use == 0) return false;
        const rlimit space{in_use + room, in_use + room};
        if (setrlimit(RLIMIT_AS, &space) != 0 || !limit_enforced(room)) return false;
        // The room is held aside while the heap's free memory is used up,
        // from large pieces to small ones, and given back at the end.
        void* reserve = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserve == MAP_FAILED) return false;
        void* blocks = nullptr;
        for (std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{1} << 12,
                                 std::size_t{512}, std::size_t{64}}) {
          while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = blocks;
            blocks = block;
          }
        }
        return munmap(reserve, room) == 0;
      },
      work);
}

std::optional<std::string> why_memory_room_unavailable() {
  if (kAddressSanitizer) return "no address-space limit under AddressSanitizer";
  if (kThreadSanitizer) return "no address-space limit under ThreadSanitizer";
  static const std::optional<std::string> why = []() -> std::optional<std::string> {
    const std::string outcome = in_child(
        [] {
          const std::size_t in_use = address_space_in_use();
          const rlimit space{in_use + (std::size_t{1} << 20), in_use + (std::size_t{1} << 20)};
          return in_use != 0 && setrlimit(RLIMIT_AS, &space) == 0;
        },
        [] { return std::string{limit_enforced(std::size_t{1} << 20) ? "enforced" : "ignored"}; });
    if (outcome == "enforced") return std::nullopt;
    if (outcome == "ignored") return "the address-space limit is not enforced here (as under emulation)";
    return "no address-space limit can be set here (the space in use cannot be told without /proc/self/statm)";
  }();
  return why;
}
