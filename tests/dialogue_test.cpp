#include "text/dialogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <optional>
#include <string>

#include "text/text_reader.h"

namespace {

struct RealCase {
  std::string input;
  std::optional<float> value;
  std::string left_pending;
};

const RealCase kReals[] = {
    {"12 rest\n", 12.0f, " rest\n"},
    {"  \n\t-1.5e2\n", -150.0f, "\n"},
    {".25x", 0.25f, "x"},
    {"5.", 5.0f, ""},
    {"+3e-1;", 0.3f, ";"},
    {"1e", 1.0f, "e"},        // an exponent without digits is not taken
    {"2e+x", 2.0f, "e+x"},
    {"7E3", 7000.0f, ""},
    {"abc\n", std::nullopt, "abc\n"},  // a failed read consumes nothing
    {"-x", std::nullopt, "-x"},
    {".e5", std::nullopt, ".e5"},
    {"inf", std::nullopt, "inf"},
    {"0x10", 0.0f, "x10"},
    {"0.1", 0.1f, ""},  // parsed straight to float, not through double
    {"3.4028236e38", std::numeric_limits<float>::infinity(), ""},
};

TEST(ReadReal, FollowsTheGrammarAndLeavesTheRestPending) {
  for (const RealCase& c : kReals) {
    SCOPED_TRACE(c.input);
    ScriptConsole console{c.input};
    EXPECT_EQ(read_real(console), c.value);
    EXPECT_EQ(console.pending_input(), c.left_pending);
    // The file reader has the same grammar.
    TextReader reader{c.input, "t"};
    EXPECT_EQ(reader.read_real(), c.value);
  }
}

struct IntegerCase {
  std::string input;
  std::optional<long long> value;
  std::string left_pending;
};

const IntegerCase kIntegers[] = {
    {"42\n", 42, "\n"},
    {"-7 8", -7, " 8"},
    {"+0", 0, ""},
    {"3.9\n", 3, ".9\n"},
    {"x1", std::nullopt, "x1"},
    {"- 1", std::nullopt, "- 1"},
    {"99999999999999999999999", LLONG_MAX, ""},  // sticks at the end of the range
};

TEST(ReadInteger, FollowsTheGrammarAndLeavesTheRestPending) {
  for (const IntegerCase& c : kIntegers) {
    SCOPED_TRACE(c.input);
    ScriptConsole console{c.input};
    EXPECT_EQ(read_integer(console), c.value);
    EXPECT_EQ(console.pending_input(), c.left_pending);
  }
}

TEST(ReadWord, ReadsWholeWordsOfAnyLength) {
  const std::string long_name(40, 'n');
  ScriptConsole console{"\n\n  " + long_name + ".net  next\n"};
  EXPECT_EQ(read_word(console), long_name + ".net");
  EXPECT_EQ(console.pending_input(), "  next\n");
}

TEST(Dialogue, EndOfInputAtAnyReadThrows) {
  for (const char* script : {"", "  \n ", "abc"}) {
    SCOPED_TRACE(script);
    ScriptConsole for_number{script};
    if (std::string{script} == "abc") {
      EXPECT_THROW(wait_for_enter(for_number), InputEnded);
    } else {
      EXPECT_THROW(read_real(for_number), InputEnded);
      ScriptConsole for_word{script};
      EXPECT_THROW(read_word(for_word), InputEnded);
    }
  }
}

struct YesNoCase {
  std::string input;
  bool answer;
  std::string printed;
  std::string left_pending;
};

const YesNoCase kYesNo[] = {
    {"yes\nnext", true, " (y/n): ", "next"},
    {"nope\n", false, " (y/n): ", ""},
    {"Y\ny\n", true, " (y/n): Bad input!  Please enter 'y' or 'n':  \n", ""},
    {"maybe yes please\nnext", true, " (y/n): Bad input!  Please enter 'y' or 'n':  \n", "next"},
};

TEST(AskYesNo, TakesOnlyLowerCaseYOrNAndDiscardsTheRestOfTheLine) {
  for (const YesNoCase& c : kYesNo) {
    SCOPED_TRACE(c.input);
    ScriptConsole console{c.input};
    EXPECT_EQ(ask_yes_no(console), c.answer);
    EXPECT_EQ(console.output(), c.printed);
    EXPECT_EQ(console.pending_input(), c.left_pending);
  }
}

TEST(ReadCommandLetter, TakesTheFirstCharacterAndDiscardsTheLine) {
  ScriptConsole console{"\n\nquit now\nb\n"};
  EXPECT_EQ(read_command_letter(console), 'q');
  EXPECT_EQ(console.pending_input(), "b\n");
}

TEST(Spacing, CountsOfZeroOrLessWriteNothing) {
  ScriptConsole console{""};
  print_newlines(console, 0);
  print_spaces(console, -3);
  EXPECT_EQ(console.output(), "");
  print_newlines(console, 2);
  print_spaces(console, 3);
  EXPECT_EQ(console.output(), "\n\n   ");
}

TEST(AskRandomInterval, TakesLimitsAsTypedAndKeepsALimitThatIsNotANumber) {
  float lower = -1.0f;
  float upper = 1.0f;
  ScriptConsole reversed{"2\n1\n"};
  ask_random_interval(reversed, lower, upper);
  EXPECT_EQ(lower, 2.0f);
  EXPECT_EQ(upper, 1.0f);
  EXPECT_EQ(reversed.output(),
            "\nGive lower limit of random interval: Give upper limit of random interval: \n");

  ScriptConsole text{"low\n"};
  ask_random_interval(text, lower, upper);
  EXPECT_EQ(lower, 2.0f);
  EXPECT_EQ(upper, 1.0f);
  EXPECT_EQ(text.pending_input(), "low\n");  // met again by the next read
}

TEST(TextReader, EndOfFileSkipsBlanksAndPutsTheCharacterBack) {
  TextReader blanks{" \n\t \n", "b"};
  EXPECT_TRUE(blanks.at_end_of_file());
  TextReader five{"  5", "f"};
  EXPECT_FALSE(five.at_end_of_file());
  EXPECT_EQ(five.read_real(), 5.0f);
  EXPECT_TRUE(five.at_end_of_file());
}

TEST(TextReader, DosLineEndsAndTheEndMarkReadLikePlainText) {
  TextReader dos{"1 2  comment\r\n3\r\n\x1a", "d"};
  EXPECT_EQ(dos.read_integer(), 1);
  EXPECT_EQ(dos.read_integer(), 2);
  dos.skip_line();
  EXPECT_EQ(dos.line(), 1);
  EXPECT_EQ(dos.read_integer(), 3);
  EXPECT_EQ(dos.line(), 2);
  EXPECT_TRUE(dos.at_end_of_file());
}

TEST(TextReader, SkipLineStopsBeforeTheLineEnd) {
  TextReader reader{"a long rest of the line\n7", "s"};
  reader.skip_line();
  reader.skip_line();  // harmless when already at the line end
  EXPECT_EQ(reader.read_integer(), 7);
}

}  // namespace

namespace {

TEST(TextReader, OpensOnlyRegularFilesAndNeverWaitsOnAPipe) {
  const std::string folder = testing::TempDir() + "/text_reader_special";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(TextReader::open(pipe).has_value());  // no writer: refused at once
  EXPECT_FALSE(TextReader::open("/dev/zero").has_value());
  EXPECT_FALSE(TextReader::open(folder).has_value());
  EXPECT_FALSE(TextReader::open(folder + "/missing").has_value());
  const std::string plain = folder + "/plain";
  std::ofstream{plain} << "1 2\n";
  auto reader = TextReader::open(plain);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->read_integer(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
