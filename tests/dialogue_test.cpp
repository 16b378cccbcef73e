/*
 * Checks the console dialogue readers and the file reader TextReader against scripted input. Each
 * test hands a ScriptConsole or a TextReader a string, then compares the value read, the text
 * printed and the text still pending. Table-driven tests loop over case arrays under SCOPED_TRACE,
 * so a failure names its input. The last group streams 16 MiB of one byte through a generated
 * console or a written file and measures peak memory growth. That shows no reader keeps a whole
 * line, word or number in memory, however long it is.
 */
#include "text/dialogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <optional>
#include <string>

#include "support/files.h"
#include "support/peak_memory.h"
#include "support/test_folder.h"
#include "text/number_syntax.h"
#include "text/text_reader.h"

namespace {

// One input for read_real, the value it must return (nullopt when no number is taken) and the
// exact text that must still be unread afterwards.
struct RealCase {
  std::string input;
  std::optional<float> value;
  std::string left_pending;
};

// Worked cases: "1e" yields 1 and leaves "e", since an exponent needs a digit. "0x10" yields 0 and
// leaves "x10". "3.4028236e38" lies past the largest float and comes back as infinity. In the long
// cases, "0." plus kLongestNumber - 3 zeros plus "1" is exactly kLongestNumber characters and is
// read, rounding to 0. One more zero makes kLongestNumber + 1 characters, and then nothing at all
// is consumed.
const RealCase kReals[] = {
    {"12 rest\n", 12.0f, " rest\n"},
    {"  \n\t-1.5e2\n", -150.0f, "\n"},
    {".25x", 0.25f, "x"},
    {"5.", 5.0f, ""},
    {"+3e-1;", 0.3f, ";"},
    {"1e", 1.0f, "e"},  // an exponent without digits is not taken
    {"2e+x", 2.0f, "e+x"},
    {"7E3", 7000.0f, ""},
    {"abc\n", std::nullopt, "abc\n"},  // a failed read consumes nothing
    {"-x", std::nullopt, "-x"},
    {".e5", std::nullopt, ".e5"},
    {"inf", std::nullopt, "inf"},
    {"0x10", 0.0f, "x10"},
    {"0.1", 0.1f, ""},  // parsed straight to float, not through double
    {"3.4028236e38", std::numeric_limits<float>::infinity(), ""},
    // The longest number read, and one character more: no number at all.
    {"0." + std::string(kLongestNumber - 3, '0') + "1 ", 0.0f, " "},
    {"0." + std::string(kLongestNumber - 2, '0') + "1 ", std::nullopt,
     "0." + std::string(kLongestNumber - 2, '0') + "1 "},
    {std::string(kLongestNumber + 1, '9'), std::nullopt, std::string(kLongestNumber + 1, '9')},
};

// The same case table drives both readers, so the console and the file reader cannot drift apart
// on what counts as a number.
TEST(ReadReal, FollowsTheGrammarAndLeavesTheRestPending) {
  for (const RealCase& c : kReals) {
    SCOPED_TRACE(c.input);
    ScriptConsole console{c.input};
    EXPECT_EQ(read_real(console), c.value);
    EXPECT_EQ(console.pending_input(), c.left_pending);
    // The file reader has the same grammar.
    TextReader reader{c.input, "t"};
    // Only the value is compared for the TextReader. Its leftover text is checked through the
    // console half of the case.
    EXPECT_EQ(reader.read_real(), c.value);
  }
}

// The integer counterpart of RealCase: the value read_integer must return and the text left after
// it.
struct IntegerCase {
  std::string input;
  std::optional<long long> value;
  std::string left_pending;
};

// "3.9" gives 3 and leaves ".9", so the integer grammar stops at the point. Too many digits
// saturate at LLONG_MAX rather than wrapping. A run of exactly kLongestNumber nines is still
// accepted, while kLongestNumber + 1 of them is refused and left entirely pending.
const IntegerCase kIntegers[] = {
    {"42\n", 42, "\n"},
    {"-7 8", -7, " 8"},
    {"+0", 0, ""},
    {"3.9\n", 3, ".9\n"},
    {"x1", std::nullopt, "x1"},
    {"- 1", std::nullopt, "- 1"},
    {"99999999999999999999999", LLONG_MAX, ""},  // sticks at the end of the range
    {std::string(kLongestNumber, '9'), LLONG_MAX, ""},
    {std::string(kLongestNumber + 1, '9') + "\n", std::nullopt, std::string(kLongestNumber + 1, '9') + "\n"},
};

TEST(ReadInteger, FollowsTheGrammarAndLeavesTheRestPending) {
  for (const IntegerCase& c : kIntegers) {
    SCOPED_TRACE(c.input);
    ScriptConsole console{c.input};
    EXPECT_EQ(read_integer(console), c.value);
    EXPECT_EQ(console.pending_input(), c.left_pending);
  }
}

// Leading blank lines and spaces are skipped, and the word ends at the first blank. Here that is
// 40 n's plus ".net", 44 characters in all, leaving "  next\n".
TEST(ReadWord, KeepsWordsUpToThePathLimit) {
  const std::string long_name(40, 'n');
  ScriptConsole console{"\n\n  " + long_name + ".net  next\n"};
  EXPECT_EQ(read_word(console), long_name + ".net");
  EXPECT_EQ(console.pending_input(), "  next\n");

  // A path is shorter than the limit; a longer word is read to its end but
  // only the limit is kept, which is still no name the system opens.
  const std::string path(kLongestWord - 1, 'p');
  // beyond is kLongestWord + 3 characters long, so it must be cut to kLongestWord.
  const std::string beyond = std::string(kLongestWord, 'w') + "xyz";
  ScriptConsole longer{path + " " + beyond + " next\n"};
  EXPECT_EQ(read_word(longer), path);
  EXPECT_EQ(read_word(longer), beyond.substr(0, kLongestWord));
  EXPECT_EQ(longer.pending_input(), " next\n");
  // The truncated word is itself too long to open, so the fopen fails with ENAMETOOLONG. Cutting a
  // long word therefore never turns it into a usable path.
  EXPECT_EQ(std::fopen(beyond.substr(0, kLongestWord).c_str(), "w"), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

// Blank-only scripts make read_real and read_word run out while skipping blanks. "abc" has no line
// end, so only the pause meets the end of input there. In every case the readers must throw
// InputEnded rather than return a value.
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

// The printed field holds the prompt and any complaints. left_pending is what the caller's next
// read will see.
struct YesNoCase {
  std::string input;
  bool answer;
  std::string printed;
  std::string left_pending;
};

// Only a word starting with lower-case y or n answers. "Y" draws one complaint, and the "y" on the
// next line answers. In "maybe yes please", "maybe" draws the complaint and the next word "yes"
// answers. " please" then goes with the rest of that line, so "next" is untouched.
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

// Blank lines before the command are skipped and the first character 'q' is taken. The rest of its
// line, " now\n", is dropped, so the next read starts at "b".
TEST(ReadCommandLetter, TakesTheFirstCharacterAndDiscardsTheLine) {
  ScriptConsole console{"\n\nquit now\nb\n"};
  EXPECT_EQ(read_command_letter(console), 'q');
  EXPECT_EQ(console.pending_input(), "b\n");
}

// Zero and negative counts must write nothing, not throw or wrap to a huge count.
TEST(Spacing, CountsOfZeroOrLessWriteNothing) {
  ScriptConsole console{""};
  print_newlines(console, 0);
  print_spaces(console, -3);
  EXPECT_EQ(console.output(), "");
  print_newlines(console, 2);
  print_spaces(console, 3);
  EXPECT_EQ(console.output(), "\n\n   ");
}

// The limits are stored as typed with no ordering check, so lower ends up 2 and upper 1.
TEST(AskRandomInterval, TakesLimitsAsTypedAndKeepsALimitThatIsNotANumber) {
  float lower = -1.0f;
  float upper = 1.0f;
  ScriptConsole reversed{"2\n1\n"};
  ask_random_interval(reversed, lower, upper);
  EXPECT_EQ(lower, 2.0f);
  EXPECT_EQ(upper, 1.0f);
  EXPECT_EQ(reversed.output(),
            "\nGive lower limit of random interval: Give upper limit of random interval: \n");

  // When the lower limit is not a number, both limits keep their previous values and nothing is
  // consumed.
  ScriptConsole text{"low\n"};
  ask_random_interval(text, lower, upper);
  EXPECT_EQ(lower, 2.0f);
  EXPECT_EQ(upper, 1.0f);
  EXPECT_EQ(text.pending_input(), "low\n");  // met again by the next read
}

// at_end_of_file skips blanks and line ends to peek, and puts the next character back. The 5 is
// therefore still readable after a false answer.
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

// skip_line stops before the line end, so calling it again does nothing. The next read_integer
// crosses the newline itself.
TEST(TextReader, SkipLineStopsBeforeTheLineEnd) {
  TextReader reader{"a long rest of the line\n7", "s"};
  reader.skip_line();
  reader.skip_line();  // harmless when already at the line end
  EXPECT_EQ(reader.read_integer(), 7);
}

}  // namespace

namespace {

// Only a regular file is accepted. A FIFO, a character device, a directory and a missing path all
// give an empty optional.
TEST(TextReader, OpensOnlyRegularFilesAndNeverWaitsOnAPipe) {
  const std::string folder = fresh_folder().string();
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears. If open waited, this test
  // would hang instead of failing.
  EXPECT_FALSE(TextReader::open(pipe).has_value());  // no writer: refused at once
  EXPECT_FALSE(TextReader::open("/dev/zero").has_value());
  EXPECT_FALSE(TextReader::open(folder).has_value());
  EXPECT_FALSE(TextReader::open(folder + "/missing").has_value());
  const std::string plain = folder + "/plain";
  write_file(plain, "1 2\n");
  auto reader = TextReader::open(plain);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->read_integer(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// Standard input of size copies of one byte, then a tail: as long as a test
// likes, and never in memory itself.
class LongInput final : public Console {
 public:
  // size_ copies of fill_ come first, then the bytes of tail_, then end of input. sent_ counts
  // every byte handed out across both parts.
  LongInput(std::size_t size, char fill, std::string tail) : size_(size), fill_(fill), tail_(std::move(tail)) {}
  void write(std::string_view) override {}
  void clear_screen() override {}

 protected:
  // After the fill, sent_ - size_ indexes the tail. With size 3 and tail "ab", calls 4 and 5
  // return 'a' and 'b'. Later calls return kEndOfInput and leave sent_ at 5.
  int read_byte() override {
    if (sent_ < size_) {
      ++sent_;
      return fill_;
    }
    return sent_ - size_ < tail_.size() ? tail_[sent_++ - size_] : kEndOfInput;
  }

 private:
  std::size_t size_;
  char fill_;
  std::string tail_;
  std::size_t sent_ = 0;
};

// 16 << 20 is 16,777,216 bytes, four times kBound. A reader that buffered a whole line or number
// of this length would exceed the bound.
constexpr std::size_t kLong = std::size_t{16} << 20;
// What the program may take on top of what it holds, however long the input.
constexpr long long kBound = 4 << 20;

// what labels the case in the trace. work returns true only when the reads ended where the case
// expects.
struct LongCase {
  const char* what;
  std::function<bool()> work;
};

// A nullopt growth means this platform cannot measure the peak, so the test is skipped. A negative
// growth is read as the work having returned false, as the failure message says.
void expect_bounded(const LongCase& c) {
  SCOPED_TRACE(c.what);
  const std::optional<long long> growth = peak_memory_growth(c.work);
  if (!growth) GTEST_SKIP() << "the peak memory of a process cannot be set back here";
  EXPECT_GE(*growth, 0) << "the work failed";
  EXPECT_LT(*growth, kBound);
}

TEST(LongInput, ATypedLineIsNeverHeldWhole) {
  const LongCase cases[] = {
      {"a command letter", [] {
         // 16 MiB of 'q' then " now\n". The letter is q, and the whole rest of the line is
         // discarded, so 'b' comes next.
         LongInput console{kLong, 'q', " now\nb"};
         return read_command_letter(console) == 'q' && console.peek() == 'b';
       }},
      {"a yes/no answer", [] {
         LongInput console{kLong, 'y', "\nb"};
         return ask_yes_no(console) && console.peek() == 'b';
       }},
      {"a name", [] {
         // The word is kept only up to kLongestWord characters, but it is read to its end, so the
         // blank after it is next.
         LongInput console{kLong, 'n', " b"};
         return read_word(console) == std::string(kLongestWord, 'n') && console.peek() == ' ';
       }},
      {"a number", [] {
         LongInput console{kLong, '7', "\nb"};
         // Both reads must refuse a digit run far longer than kLongestNumber. discard_line then
         // drops the run and its newline, so 'b' is next.
         if (read_real(console) || read_integer(console)) return false;
         discard_line(console);
         return console.peek() == 'b';
       }},
      {"a line that is skipped", [] {
         // The pause must pass over a 16 MiB line without storing it.
         LongInput console{kLong, 'x', "\nb"};
         wait_for_enter(console);
         return console.peek() == 'b';
       }},
  };
  for (const LongCase& c : cases) expect_bounded(c);
}

// Same bound for TextReader on files, each built from a head, kLong copies of one byte and a tail.
TEST(LongInput, AFileIsReadInPieces) {
  const std::string folder = fresh_folder().string();
  // Head, then kLong copies of one byte, then tail.
  const auto make = [&folder](const std::string& name, const std::string& head, char fill, const std::string& tail) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string piece(1 << 20, fill);
    // kLong is written in 16 pieces of 1 MiB, so the test itself never builds a 16 MiB string.
    for (std::size_t written = 0; written < kLong; written += piece.size()) out << piece;
    out << tail;
    return path;
  };
  const std::string comment = make("comment", "1 2 ", 'c', "\n\n3\n");
  const std::string word = make("word", "1\n", 'w', "\n");
  const std::string number = make("number", "1 ", '5', " 2\n");
  const LongCase cases[] = {
      {"a comment", [&] {
         // A 16 MiB comment is skipped by skip_line, and line counting still reaches 3 past the
         // blank line.
         auto reader = TextReader::open(comment);
         if (!reader || reader->read_integer() != 1 || reader->read_integer() != 2) return false;
         reader->skip_line();
         if (reader->read_integer() != 3 || reader->line() != 3 || !reader->at_end_of_file()) return false;
         // rewind must go back to the first byte and reset the line count to 1.
         reader->rewind();  // and again from the start
         return reader->read_integer() == 1 && reader->line() == 1;
       }},
      {"a word", [&] {
         auto reader = TextReader::open(word);
         return reader && reader->read_integer() == 1 && !reader->read_real() &&
                reader->upcoming_text() == std::string(20, 'w') && reader->line() == 2;
       }},
      {"a number longer than any number", [&] {
         // A digit run longer than any number fails both reads and is still unconsumed afterwards.
         auto reader = TextReader::open(number);
         return reader && reader->read_integer() == 1 && !reader->read_real() && !reader->read_integer() &&
                reader->upcoming_text() == std::string(20, '5');
       }},
  };
  for (const LongCase& c : cases) expect_bounded(c);
  std::filesystem::remove_all(folder);
}

}  // namespace
