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
bool processor_runs_x86_64_v3() { return true; }
#endif

namespace {

const ProgramIdentity kBpnet{"bpnet", "1.2.3", "/opt/bpnet/share/doc/bpnet/examples"};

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
  EXPECT_EQ(usage.rfind("Usage: bpnet [-h | --help | --version]\n", 0), 0u);
  EXPECT_NE(usage.find("takes no arguments"), std::string::npos);
  EXPECT_NE(usage.find("standard input"), std::string::npos);
  EXPECT_NE(usage.find("bpnet < session.txt"), std::string::npos);
  EXPECT_NE(usage.find("man bpnet\n"), std::string::npos);
  EXPECT_NE(usage.find("press Enter, then b"), std::string::npos) << "how a session begins";
  EXPECT_NE(usage.find(": /opt/bpnet/share/doc/bpnet/examples\n"), std::string::npos);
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
    for (const char* argument : c.arguments) shown += std::string{" '"} + argument + "'";
    SCOPED_TRACE("bpnet" + shown);
    const Answer got = answer(c.arguments);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.error, c.error);
  }
}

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

void PrintTo(const BuiltProgram& program, std::ostream* out) { *out << program.name; }

class BothPrograms : public testing::TestWithParam<BuiltProgram> {};

TEST_P(BothPrograms, AnswerHelpAndVersionAndRefuseOtherArguments) {
  const BuiltProgram program = GetParam();
  if (std::string{program.name} == "bpnet186" && !processor_runs_x86_64_v3()) {
    GTEST_SKIP() << "this processor cannot run bpnet186";
  }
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

  // Without arguments the menus start as ever: the title screen, then the
  // end of input at its prompt.
  const Outcome plain = run(program.path, {});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.out.find(kPressEnter), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BothPrograms,
                         testing::Values(BuiltProgram{"bpnet", BPNET_PROGRAM},
                                         BuiltProgram{"bpnet186", BPNET_PROGRAM_186}),
                         [](const testing::TestParamInfo<BuiltProgram>& param) {
                           return std::string{param.param.name};
                         });

#if defined(__x86_64__)
TEST(ProcessorCheckDeathTest, AnOlderProcessorIsRefusedInOneLineWithStatusOne) {
  EXPECT_EXIT(stop_unless_supported(false, "bpnet186"), testing::ExitedWithCode(1),
              "^bpnet186: this processor lacks the x86-64-v3 instructions [^\n]*; use bpnet instead\n$");
}

TEST(ProcessorCheck, ASupportedProcessorGoesOnSilently) {
  testing::internal::CaptureStderr();
  stop_unless_supported(true, "bpnet186");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
#endif

}  // namespace
