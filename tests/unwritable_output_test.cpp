// Standard output that cannot be written ends the program at once: nobody
// sees the screens any more. The program closes its files as at the end of
// input, so the production log holds every production whole, says why on
// standard error and exits with 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/program.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProductions = 20000;

// Loads xor.net, switches the log on and runs kProductions productions
// typed at the keyboard, then quits.
std::string long_session() {
  std::string script = "\nb\ny\nxor.net\np\ns\ny\nlog\nk\n";
  for (int i = 1; i < kProductions; ++i) script += "1 0\ny\n";
  script += "1 0\nn\nq\nq\ny\n";
  return script;
}

fs::path prepare_folder() {
  const fs::path folder = fresh_folder();
  fs::copy_file(BPNET_EXAMPLES_DIR "/xor.net", folder / "xor.net");
  write_file(folder / "session", long_session());
  return folder;
}

// The log holds whole entries only, each the same production; how many.
int whole_entries(const std::string& log) {
  const std::size_t end = log.find("\n\n");
  if (end == std::string::npos) return log.empty() ? 0 : -1;
  const std::string entry = log.substr(0, end + 2);
  if (log.size() % entry.size() != 0) return -1;
  for (std::size_t at = 0; at < log.size(); at += entry.size()) {
    if (log.compare(at, entry.size(), entry) != 0) return -1;
  }
  return static_cast<int>(log.size() / entry.size());
}

TEST(UnwritableOutput, AReaderThatGoesAwayEndsTheProgramWithTheLogWhole) {
  struct Case {
    bool ignore_sigpipe;
    bool exited;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {true, true, 1, "bpnet: cannot write to standard output (Broken pipe); stopped\n"},
      // At its default SIGPIPE ends the program at the failed write.
      {false, false, SIGPIPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignore_sigpipe ? "SIGPIPE ignored" : "SIGPIPE at its default");
    const fs::path folder = prepare_folder();
    ProgramSetup setup;
    setup.folder = folder;
    setup.input_file = folder / "session";
    setup.ignore_sigpipe = c.ignore_sigpipe;
    Program program{setup};
    ASSERT_TRUE(program.wait_for_output("output vector:", 100));
    program.close_output();
    const Ending ending = program.wait();
    EXPECT_EQ(ending.exited, c.exited);
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(program.error(), c.error);
    const int logged = whole_entries(read_file(folder / "log"));
    EXPECT_GE(logged, 100) << "the log lost productions";
    EXPECT_LT(logged, kProductions / 2) << "the program ran on after its output was gone";
  }
}

// Every write fails, the first one at the flush before the title screen
// waits for Enter: nothing of the session is done.
TEST(UnwritableOutput, AFullDeviceAsStandardOutputEndsTheProgramBeforeItDoesAnything) {
  const fs::path folder = prepare_folder();
  ProgramSetup setup;
  setup.folder = folder;
  setup.input_file = folder / "session";
  setup.output_file = "/dev/full";
  setup.ignore_sigpipe = true;
  Program program{setup};
  const Ending ending = program.wait();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(program.error(), "bpnet: cannot write to standard output (No space left on device); stopped\n");
  EXPECT_FALSE(fs::exists(folder / "log"));
}

}  // namespace
