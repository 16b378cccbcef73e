// A save cut short by a signal that ends the program leaves no temporary
// file behind, and the earlier file as it was. Each save runs in a child
// process that the signal ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "storage/network_file.h"
#include "support/files.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEarlier = "1 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n1\n1  1    0.000000    0.000000\n";

// The file of a large network: megabytes of edge lines.
std::string large_network_text(std::size_t megabytes) {
  std::string text = "2 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n";
  const std::string edge = "1  1  0.512300  2  2\n";
  text.reserve(megabytes << 20);
  while (text.size() < (megabytes << 20)) text += edge;
  return text;
}

bool save_is_under_way(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("bpnet-save-")) return true;
  }
  return false;
}

bool has_ended(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Until the child's temporary file is there, or the child has ended.
void wait_for_save(const fs::path& folder, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!save_is_under_way(folder) && !has_ended(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
}

struct Ending {
  bool signalled = false;
  int signal = 0;
};

Ending wait_for(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// A child that saves the text over path with the signal's default action,
// no core file, and nothing else changed.
pid_t start_save(const fs::path& path, const std::string& text, rlim_t size_limit = RLIM_INFINITY) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    const rlimit size{size_limit, size_limit};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
    replace_file(path.string(), text);
    _exit(0);
  }
  return child;
}

TEST(SaveInterrupted, ASignalThatEndsTheProgramMidSaveLeavesOnlyTheEarlierFile) {
  const fs::path folder = fresh_folder();
  const fs::path path = folder / "net1";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    // The signal has to land between the temporary file's creation and the
    // rename: when the save won the race, try again with a larger file.
    bool landed_mid_save = false;
    for (std::size_t megabytes = 32; megabytes <= 256 && !landed_mid_save; megabytes *= 2) {
      write_file(path, kEarlier);
      const std::string text = large_network_text(megabytes);
      const pid_t child = start_save(path, text);
      ASSERT_GT(child, 0);
      wait_for_save(folder, child);
      kill(child, signal);
      const Ending ending = wait_for(child);
      if (!ending.signalled) continue;  // the save had finished: the signal came too late
      EXPECT_EQ(ending.signal, signal);
      landed_mid_save = read_file(path) == kEarlier;
      EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
    }
    EXPECT_TRUE(landed_mid_save) << "no signal arrived while the save ran";
  }
}

TEST(SaveInterrupted, AFileSizeLimitThatEndsTheProgramLeavesOnlyTheEarlierFile) {
  const fs::path folder = fresh_folder();
  const fs::path path = folder / "net1";
  write_file(path, kEarlier);
  // SIGXFSZ at its default ends the program at the write past the limit.
  const pid_t child = start_save(path, large_network_text(1), 4096);
  ASSERT_GT(child, 0);
  const Ending ending = wait_for(child);
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.signal, SIGXFSZ);
  EXPECT_EQ(read_file(path), kEarlier);
  EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
}

// An ignored signal stays ignored during the save (as under nohup), and
// after a save every signal acts as it did before.
TEST(SaveInterrupted, TheSaveLeavesTheSignalsAsItFoundThem) {
  const fs::path folder = fresh_folder();
  const fs::path path = folder / "net1";
  const std::string text = large_network_text(8);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    if (replace_file(path.string(), text)) _exit(3);
    raise(SIGHUP);  // ignored
    struct sigaction action {};
    for (const int s : {SIGINT, SIGTERM, SIGQUIT, SIGXFSZ}) {
      if (sigaction(s, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) _exit(4);
    }
    if (sigaction(SIGHUP, nullptr, &action) != 0 || action.sa_handler != SIG_IGN) _exit(5);
    _exit(0);
  }
  wait_for_save(folder, child);
  kill(child, SIGHUP);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(read_file(path) == text);
  EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
}

}  // namespace
