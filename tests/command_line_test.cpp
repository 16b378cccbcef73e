// The command line of both programs: --help and --version answered without
// a menu, anything else refused with status 2; and bpnet186's refusal of a
// processor it was not built for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/command.h"
#include "support/files.h"
#include "support/screen_texts.h"
#include "support/test_folder.h"

#if defined(__x86_64__)  // the only processors with a check
#include "app/processor_check.h"
#else
// Where there is no check, bpnet186 counts as runnable, so the parameterized test never skips it.
bool processor_runs_x86_64_v3() { return true; }
#endif

namespace {

// The identity given to answer_arguments and usage_text; the expected texts below spell out its
// name, version and examples folder.
const ProgramIdentity kBpnet{"bpnet", "1.2.3", "/opt/bpnet/share/doc/bpnet/examples"};

// Rewinds first because the stream stands at the end after the writes, then reads byte by byte to
// EOF.
std::string contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string error;
};

// Both streams are temporary files unless out_path is given; then out is opened by that path and
// never read back, so a path such as /dev/full can make the write fail.
Answer answer(std::vector<const char*> arguments, const char* out_path = nullptr) {
  std::FILE* out = out_path != nullptr ? std::fopen(out_path, "w") : std::tmpfile();
  std::FILE* error = std::tmpfile();
  Answer result;
  result.status = answer_arguments(arguments, kBpnet, out, error);
  if (out_path == nullptr) result.out = contents(out);
  result.error = contents(error);
  std::fclose(out);
  std::fclose(error);
  return result;
}

TEST(CommandLine, TheUsageSaysWhatTheProgramIsAndWhereItsManualIs) {
  const std::string usage = usage_text(kBpnet);
  // rfind from position 0 only matches at the start, so the usage must begin with both synopsis
  // lines.
  EXPECT_EQ(usage.rfind("Usage: bpnet [--seed N] [--trace FILE]\n       bpnet -h | --help | --version\n", 0), 0u);
  EXPECT_NE(usage.find("standard input"), std::string::npos);
  EXPECT_NE(usage.find("bpnet < session.txt"), std::string::npos);
  EXPECT_NE(usage.find("man bpnet\n"), std::string::npos);
  EXPECT_NE(usage.find("press Enter, then b"), std::string::npos) << "how a session begins";
  EXPECT_NE(usage.find(": /opt/bpnet/share/doc/bpnet/examples\n"), std::string::npos);
  // Walks each line end: every line is at most 80 characters, and once the loop ends start must
  // equal the size, so the text ends with a line end and leaves no unfinished last line.
  std::size_t start = 0;
  for (std::size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << "a line wider than a terminal: " << usage.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(start, usage.size()) << "the usage ends with a line end";
}

TEST(CommandLine, OnlyHelpOrVersionAloneIsAnswered) {
  const std::string usage = usage_text(kBpnet);
  const std::string refused = "bpnet: unexpected argument ";
  const std::string version = "bpnet 1.2.3\nCopyright (c) 2026 the bpnet authors. Licensed under the MIT License.\n";
  struct Case {
    std::vector<const char*> arguments;
    std::optional<int> status;
    std::string out;
    std::string error;
  };
  // No arguments give no status and no output, so the menus start; a refusal names only the first
  // argument that does not fit, so --help followed by --version refuses '--version'.
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-H"}, 2, "", refused + "'-H'\n" + usage},
      {{"-help"}, 2, "", refused + "'-help'\n" + usage},
      {{"-h", "x"}, 2, "", refused + "'x'\n" + usage},
      {{"--HELP"}, 2, "", refused + "'--HELP'\n" + usage},
      {{"--help=all"}, 2, "", refused + "'--help=all'\n" + usage},
      {{""}, 2, "", refused + "''\n" + usage},
      {{"session.txt"}, 2, "", refused + "'session.txt'\n" + usage},
      {{"--help", "--version"}, 2, "", refused + "'--version'\n" + usage},
      {{"--version", "x"}, 2, "", refused + "'x'\n" + usage},
      {{"x", "--help"}, 2, "", refused + "'x'\n" + usage},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Builds the trace label, such as bpnet '-h' 'x', so a failure names its case.
    for (const char* argument : c.arguments) shown += std::string{" '"} + argument + "'";
    SCOPED_TRACE("bpnet" + shown);
    const Answer got = answer(c.arguments);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.error, c.error);
  }
}

// The seed is the generator's first state: any whole number a float holds
// from 1 to 2^31, and 0 for 2^31 as the clock gives it.
TEST(CommandLine, ASeedIsAWholeNumberTheGeneratorCanStartFrom) {
  // A float holds every whole number up to 2^24 = 16777216 and only even ones from there to 2^25,
  // so 16777218 passes and 16777217 is refused; just below 2^31 the step is 128, so 2147483520
  // passes and 2147483647 does not. Only plain digits count: leading zeros pass, while a sign, a
  // blank, an exponent or a hex prefix is refused.
  const struct {
    const char* text;
    std::optional<float> seed;
  } cases[] = {
      {"0", 2147483648.0f},       {"1", 1.0f},
      {"4242", 4242.0f},          {"0065535", 65535.0f},
      {"16777216", 16777216.0f},  {"16777218", 16777218.0f},
      {"2147483520", 2147483520.0f}, {"2147483648", 2147483648.0f},
      {"16777217", std::nullopt},  // a float would hold 16777216: another run
      {"2147483647", std::nullopt}, {"2147483649", std::nullopt},
      {"99999999999", std::nullopt}, {"-1", std::nullopt},
      {"+5", std::nullopt},       {"5 ", std::nullopt},
      {"1e3", std::nullopt},      {"0x10", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(seed_from_text(c.text), c.seed);
  }
}

TEST(CommandLine, SeedAndTraceSetUpTheSessionAndAnythingWrongIsRefused) {
  const std::string usage = usage_text(kBpnet);
  // Both options may come in either order but only once each; a repeated or extra argument is
  // refused by name, and every error line is followed by the usage, as the check below adds it.
  const struct Case {
    std::vector<const char*> arguments;
    std::optional<int> status;
    std::optional<float> seed;
    std::optional<std::string> trace;
    std::string error;
  } cases[] = {
      {{"--seed", "17"}, std::nullopt, 17.0f, std::nullopt, ""},
      {{"--trace", "run.csv"}, std::nullopt, std::nullopt, "run.csv", ""},
      {{"--trace", "run.csv", "--seed", "0"}, std::nullopt, 2147483648.0f, "run.csv", ""},
      {{"--seed"}, 2, {}, {}, "bpnet: --seed needs a value\n"},
      {{"--trace"}, 2, {}, {}, "bpnet: --trace needs a value\n"},
      {{"--trace", ""}, 2, {}, {}, "bpnet: --trace needs a file name\n"},
      {{"--seed", "x"},
       2,
       {},
       {},
       "bpnet: --seed takes a whole number from 0 to 2147483648 that a float holds, not 'x'\n"},
      {{"--seed", "4294967296"},
       2,
       {},
       {},
       "bpnet: --seed takes a whole number from 0 to 2147483648 that a float holds, not '4294967296'\n"},
      {{"--seed", "1", "--seed", "2"}, 2, {}, {}, "bpnet: unexpected argument '--seed'\n"},
      {{"--seed", "1", "--help"}, 2, {}, {}, "bpnet: unexpected argument '--help'\n"},
      {{"--trace", "a", "b"}, 2, {}, {}, "bpnet: unexpected argument 'b'\n"},
      {{"--help", "--seed", "1"}, 2, {}, {}, "bpnet: unexpected argument '--seed'\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string{" '"} + argument + "'";
    SCOPED_TRACE("bpnet" + shown);
    std::FILE* out = std::tmpfile();
    std::FILE* error = std::tmpfile();
    SessionOptions session;
    // session is passed so the parsed seed and trace can be read back; they are checked only when
    // no status is returned.
    EXPECT_EQ(answer_arguments(c.arguments, kBpnet, out, error, &session), c.status);
    EXPECT_EQ(contents(out), "");
    EXPECT_EQ(contents(error), c.error.empty() ? "" : c.error + usage);
    if (!c.status) {
      EXPECT_EQ(session.seed, c.seed);
      EXPECT_EQ(session.trace, c.trace);
    }
    std::fclose(out);
    std::fclose(error);
  }
}

// /dev/full makes every write fail with ENOSPC, so writing the answer fails and the program says
// so on standard error with status 1.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  for (const char* argument : {"-h", "--help", "--version"}) {
    SCOPED_TRACE(argument);
    const Answer got = answer({argument}, "/dev/full");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.error, "bpnet: cannot write to standard output (No space left on device); stopped\n");
  }
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string error;
};

// The real program with these arguments, standard input empty.
Outcome run(const char* program, std::vector<const char*> arguments) {
  const std::filesystem::path folder = fresh_folder();
  const std::string out_path = folder / "out";
  const std::string error_path = folder / "error";
  const Command command{program, {arguments.begin(), arguments.end()}};
  // The child takes standard input from /dev/null and sends both outputs to files in a fresh
  // folder before exec; 126 means a file could not be opened, 127 that exec returned.
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || error < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    command.exec();
    _exit(127);
  }
  Outcome result;
  int status = 0;
  // A failed fork or wait keeps status -1 and empty outputs; a child ended by a signal also keeps
  // -1, but its outputs are still read.
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = read_file(out_path);
  result.error = read_file(error_path);
  return result;
}

struct BuiltProgram {
  const char* name;
  const char* path;
};

// Lets googletest show a parameter by its name instead of its bytes.
void PrintTo(const BuiltProgram& program, std::ostream* out) { *out << program.name; }

class BothPrograms : public testing::TestWithParam<BuiltProgram> {};

TEST_P(BothPrograms, AnswerHelpAndVersionAndRefuseOtherArguments) {
  const BuiltProgram program = GetParam();
  if (std::string{program.name} == "bpnet186" && !processor_runs_x86_64_v3()) {
    GTEST_SKIP() << "this processor cannot run bpnet186";
  }
  // The expected usage is built from the same version and examples folder macros the programs were
  // built with.
  const std::string usage = usage_text({program.name, BPNET_VERSION, BPNET_EXAMPLES_INSTALLED});

  for (const char* option : {"-h", "--help"}) {
    const Outcome help = run(program.path, {option});
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.out, usage) << option << ": the usage alone, no menu";
    EXPECT_EQ(help.error, "") << option;
  }

  const Outcome version = run(program.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string{program.name} + " " + BPNET_VERSION + "\n" +
                             "Copyright (c) 2026 the bpnet authors. Licensed under the MIT License.\n");
  EXPECT_EQ(version.error, "");

  const Outcome wrong = run(program.path, {"xor.net"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.error, std::string{program.name} + ": unexpected argument 'xor.net'\n" + usage);

  // A trace file that cannot be written is refused at the start, naming it
  // and the reason.
  const std::filesystem::path folder = fresh_folder();
  // A folder as the trace path cannot be opened for writing, and the reason is its EISDIR system
  // text.
  const Outcome folder_trace = run(program.path, {"--trace", folder.c_str()});
  EXPECT_EQ(folder_trace.status, 2);
  EXPECT_EQ(folder_trace.error,
            std::string{program.name} + ": cannot write the trace to " + folder.string() + " (Is a directory)\n");
  // A seed with trailing characters is refused; only the usage at the end of the error is checked
  // here.
  const Outcome bad_seed = run(program.path, {"--seed", "65536x"});
  EXPECT_EQ(bad_seed.status, 2);
  EXPECT_TRUE(bad_seed.error.ends_with(usage));

  // Without arguments the menus start as ever: the title screen, then the
  // end of input at its prompt.
  const Outcome plain = run(program.path, {});
  // With standard input from /dev/null the title screen's prompt meets the end of input, and the
  // program exits with status 1.
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.out.find(kPressEnter), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BothPrograms,
                         testing::Values(BuiltProgram{"bpnet", BPNET_PROGRAM},
                                         BuiltProgram{"bpnet186", BPNET_PROGRAM_186}),
                         [](const testing::TestParamInfo<BuiltProgram>& param) {
                           // Each instantiation is named after its program, so bpnet186 shows as
                           // its own test.
                           return std::string{param.param.name};
                         });

#if defined(__x86_64__)
TEST(ProcessorCheckDeathTest, AnOlderProcessorIsRefusedInOneLineWithStatusOne) {
  // The pattern is anchored at both ends, so standard error holds exactly this one line; the
  // bracket part allows any text within it.
  EXPECT_EXIT(stop_unless_supported(false, "bpnet186"), testing::ExitedWithCode(1),
              "^bpnet186: this processor lacks the x86-64-v3 instructions [^\n]*; use bpnet instead\n$");
}

TEST(ProcessorCheck, ASupportedProcessorGoesOnSilently) {
  // Captures standard error to check that a supported processor prints nothing.
  testing::internal::CaptureStderr();
  stop_unless_supported(true, "bpnet186");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
#endif

}  // namespace
