// The real program on a real pseudo-terminal: a terminal user sees each
// screen start on a cleared screen (cursor home, clear), never a form feed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/command.h"
#include "support/screen_texts.h"

namespace {

// Reads what the program writes until `marker` has appeared `times` times
// or ten seconds have passed.
std::string read_until(int fd, const std::string& marker, int times) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto count = [&] {
    int n = 0;
    for (std::size_t at = seen.find(marker); at != std::string::npos; at = seen.find(marker, at + 1)) ++n;
    return n;
  };
  while (count() < times && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return seen;
}

TEST(Terminal, TheMainMenuIsDrawnOnAClearedScreen) {
  int terminal = -1;
  const Command program{BPNET_PROGRAM};
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    program.exec();
    _exit(127);
  }
  const std::string title = read_until(terminal, kPressEnter, 1);
  ASSERT_EQ(write(terminal, "\n", 1), 1);
  const std::string menu = read_until(terminal, kCommandPrompt, 1);
  ASSERT_EQ(write(terminal, "q\ny\n", 4), 4);
  const std::string rest = read_until(terminal, "\x1b[H\x1b[2J", 2);
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);

  const std::string clear = "\x1b[H\x1b[2J";
  EXPECT_EQ(title.rfind(clear, 0), 0u) << "the title screen starts on a cleared screen";
  const std::size_t cleared = menu.find(clear);
  ASSERT_NE(cleared, std::string::npos);
  // After the clear: the terminal's CR LF, then 26 blanks and the title.
  EXPECT_EQ(menu.find("MAIN MENU"), cleared + clear.size() + 2 + 26);
  EXPECT_EQ((title + menu + rest).find('\f'), std::string::npos);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
