/*
 * Drives productions_from_file and productions_from_keyboard through a scripted console and a
 * LogFile, then compares the exact screen text, the log file read back from disk and any input
 * left unread. Each test builds a SimulatorState with set_paired_network, gives it a production
 * file through open_production when the file runner needs one, and runs one runner. In the
 * expected numbers each output is the logistic of its input, so 0 gives 0.50000 and 1 gives
 * 0.73106. The file runner wraps screen and log after seven values and pauses once its line count
 * passes eighteen. The keyboard runner wraps only the screen, after eight values, and stops on "n"
 * or on end of input.
 */
#include "productions/production_runners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "production_fixture.h"
#include "productions/log_file.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"

namespace {

using namespace production_testing;

// Sixteen spaces is the width of both "Input vector:   " and "Output vector:  ", so wrapped values
// line up under the first column.
const std::string kIndent(16, ' ');

// Opens the production file the way the menu does.
void open_production(SimulatorState& state, const std::string& path, const std::string& text) {
  // The file is written before TextReader::open so the reader sees this text, not an earlier
  // test's file at the same path.
  write_file(path, text);
  state.production_file = TextReader::open(path);
  ASSERT_TRUE(state.production_file.has_value());
}

// Eight inputs, the second production over two lines, words after both.
const std::string kEightWide =
    "-3 -2 -1 0 1 2 3 4 target words\n"
    "0.5 0.25\n"
    "-0.5 -0.25 1e-1 2E0 0 7   ignored text\n";

// Each production reads exactly eight numbers, crossing line breaks, then drops the rest of its
// line: "target words" and "ignored text" are never read as values.
TEST(ProductionsFromFile, BreaksAfterTheSeventhValueOnScreenAndInTheLog) {
  SimulatorState state;
  set_paired_network(state, 8);
  open_production(state, temp_path("eight.pro"), kEightWide);
  const std::string log_path = temp_path("eight.log");
  LogFile log;
  ASSERT_TRUE(log.open(log_path));
  // The single Enter answers the closing kToContinue prompt. Two productions of five lines make
  // ten lines, which is not past eighteen, so there is no pause.
  ScriptConsole console{"\n"};

  productions_from_file(state, console, log);

  // Values have no separator of their own: -2.00000 touches -3.00000.
  EXPECT_EQ(console.output(),
            "\fInput vector:   -3.00000-2.00000-1.00000 0.00000 1.00000 2.00000 3.00000\n" + kIndent +
                " 4.00000\nOutput vector:   0.04743 0.11920 0.26894 0.50000 0.73106 0.88080 0.95257\n" +
                kIndent + " 0.98201\n\n" +
                "Input vector:    0.50000 0.25000-0.50000-0.25000 0.10000 2.00000 0.00000\n" + kIndent +
                " 7.00000\nOutput vector:   0.62246 0.56218 0.37754 0.43782 0.52498 0.88080 0.50000\n" +
                kIndent + " 0.99909\n\n" + kToContinue);
  // Flushed after each production: on disk before the log is closed.
  EXPECT_EQ(read_file(log_path),
            " -3.00000 -2.00000 -1.00000  0.00000  1.00000  2.00000  3.00000\n"
            "  4.00000\n"
            "  0.04743  0.11920  0.26894  0.50000  0.73106  0.88080  0.95257\n"
            "  0.98201\n"
            "\n"
            "  0.50000  0.25000 -0.50000 -0.25000  0.10000  2.00000  0.00000\n"
            "  7.00000\n"
            "  0.62246  0.56218  0.37754  0.43782  0.52498  0.88080  0.50000\n"
            "  0.99909\n"
            "\n");
  // The last production's activations stay in the network.
  EXPECT_EQ(node_at(state.network, 1, 8).activation, 7.0f);
  // Empty pending input shows the closing prompt used the Enter and nothing else read more.
  EXPECT_EQ(console.pending_input(), "");
}

TEST(ProductionsFromFile, WritesNothingToALogThatIsOff) {
  SimulatorState state;
  set_paired_network(state, 2);
  open_production(state, temp_path("two.pro"), "1 0\n");
  const std::string log_path = temp_path("off.log");
  LogFile log;
  ASSERT_TRUE(log.open(log_path));
  // open() has already created the file empty, so an empty file afterwards shows the runner wrote
  // nothing to a closed log.
  log.close();  // saving switched OFF again
  ScriptConsole console{"\n"};
  productions_from_file(state, console, log);
  EXPECT_EQ(read_file(log_path), "");
}

// Screen of one production of zeros through set_paired_network(n).
std::string zero_production(int n) {
  // Builds the expected screen for one all-zero production: 0.00000 per input and 0.50000 per
  // output. For n = 8 a break plus indent follows the seventh value. For n = 7 the k < n test
  // stops a break after the last value.
  std::string inputs;
  std::string outputs;
  for (int k = 1; k <= n; ++k) {
    inputs += " 0.00000";
    outputs += " 0.50000";
    if (k % 7 == 0 && k < n) {
      inputs += "\n" + kIndent;
      outputs += "\n" + kIndent;
    }
  }
  // The blank line after the outputs is the third screen line of a production. That line count is
  // what the paging test adds up.
  return "Input vector:   " + inputs + "\nOutput vector:  " + outputs + "\n\n";
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// nodes is values per production, productions is how many the file holds, and pauses is how many
// kMoreProductions stops the screen must show.
struct PagingCase {
  int nodes;
  int productions;
  int pauses;
  std::string screen;  // after the runner's first clear
};

TEST(ProductionsFromFile, PausesWhenTheLineCountPassesEighteen) {
  const std::string one = zero_production(1);
  const std::string wide = zero_production(8);
  // One node takes three lines per production. Six productions make 18 lines, not past eighteen,
  // so there is no pause. The seventh makes 21, so it pauses. The count restarts after a pause, so
  // fifteen pause after 7 and 14. Eight nodes take five lines per production and pause at 20,
  // after the fourth.
  const PagingCase cases[] = {
      {1, 6, 0, repeated(one, 6) + kToContinue},
      // The count is tested after every production, so the last one may pause.
      {1, 7, 1, repeated(one, 7) + kMoreProductions + "\f" + kToContinue},
      {1, 8, 1, repeated(one, 7) + kMoreProductions + "\f" + one + kToContinue},
      {1, 15, 2, repeated(one, 7) + kMoreProductions + "\f" + repeated(one, 7) + kMoreProductions + "\f" + one + kToContinue},
      // Continuation lines count: five lines a production, a pause after four.
      {8, 5, 1, repeated(wide, 4) + kMoreProductions + "\f" + wide + kToContinue},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nodes << " nodes, " << c.productions << " productions");
    SimulatorState state;
    set_paired_network(state, c.nodes);
    // Each production sits on its own line: c.nodes zeros each followed by a space.
    open_production(state, temp_path("page.pro"), repeated(repeated("0 ", c.nodes) + "\n", c.productions));
    LogFile log;
    // Each pause and the end wait for an Enter of their own.
    ScriptConsole console{repeated("\n", c.pauses + 1)};
    productions_from_file(state, console, log);
    EXPECT_EQ(console.output(), "\f" + c.screen);
    EXPECT_EQ(console.pending_input(), "");
  }
}

// Every variant must give exactly the plain file's screen and log. Carriage returns read as white
// space, and the end mark ends the file.
TEST(ProductionsFromFile, DosLineEndsAndTheEndMarkReadLikeAPlainFile) {
  const std::string plain = "0.5 1\n-1 2 words\n";
  const std::string variants[] = {
      "0.5 1\r\n-1 2 words\r\n",
      plain + "\x1a",
      "0.5 1\r\n-1 2 words\r\n\x1a"
      "9 9\r\n",  // nothing after the mark is read
  };
  // The inner block destroys the LogFile before the file is read, so the comparison sees the log
  // in its final state.
  const auto run = [](const std::string& text, std::string& log_text) {
    SimulatorState state;
    set_paired_network(state, 2);
    open_production(state, temp_path("dos.pro"), text);
    const std::string log_path = temp_path("dos.log");
    std::string screen;
    {
      LogFile log;
      EXPECT_TRUE(log.open(log_path));
      ScriptConsole console{"\n"};
      productions_from_file(state, console, log);
      screen = console.output();
    }
    log_text = read_file(log_path);
    return screen;
  };
  std::string plain_log;
  const std::string plain_screen = run(plain, plain_log);
  // ASSERT because every variant is compared to this baseline; a wrong baseline would make all the
  // variant checks meaningless.
  ASSERT_EQ(plain_log,
            "  0.50000  1.00000\n  0.62246  0.73106\n\n"
            " -1.00000  2.00000\n  0.26894  0.88080\n\n");
  for (const std::string& text : variants) {
    SCOPED_TRACE(text);
    std::string log_text;
    EXPECT_EQ(run(text, log_text), plain_screen);
    EXPECT_EQ(log_text, plain_log);
  }
}

TEST(ProductionsFromFile, AnUnreadableNumberCountsAsZeroAndTheRunEnds) {
  SimulatorState state;
  set_paired_network(state, 3);
  // "x" stops the first production (the 3 after it is not read either) and
  // the line is dropped; the file ends inside the third production.
  open_production(state, temp_path("bad.pro"), "1 x 3\n4 5 6\n7");
  const std::string log_path = temp_path("bad.log");
  LogFile log;
  ASSERT_TRUE(log.open(log_path));
  ScriptConsole console{"\n"};
  productions_from_file(state, console, log);
  // Outputs follow their inputs: 4 gives 0.98201 and 7 gives 0.99909, while the zero-filled places
  // give 0.50000.
  EXPECT_EQ(read_file(log_path),
            "  1.00000  0.00000  0.00000\n  0.73106  0.50000  0.50000\n\n"
            "  4.00000  5.00000  6.00000\n  0.98201  0.99331  0.99753\n\n"
            "  7.00000  0.00000  0.00000\n  0.99909  0.50000  0.50000\n\n");
  EXPECT_EQ(console.pending_input(), "");
}

// state.production_file is opened only once, yet the second run shows the rewritten two-line file.
// Each run therefore starts reading at the beginning rather than where the last run stopped.
TEST(ProductionsFromFile, RunsFromTheStartEveryTime) {
  SimulatorState state;
  set_paired_network(state, 1);
  const std::string path = temp_path("again.pro");
  open_production(state, path, "0\n");
  LogFile log;
  ScriptConsole first{"\n"};
  productions_from_file(state, first, log);
  // The file as it now stands is read again from its start.
  write_file(path, "0\n0\n");
  ScriptConsole second{"\n"};
  productions_from_file(state, second, log);
  // Only the second screen is checked. It shows two productions, not an empty run left over from
  // the end of the first read.
  EXPECT_EQ(second.output(), "\f" + repeated(zero_production(1), 2) + kToContinue);
}

// what labels the trace, network and file pick which preconditions to set up, and screen is the
// whole expected output.
struct RefusalCase {
  const char* what;
  bool network;
  bool file;
  std::string screen;
};

TEST(ProductionsFromFile, RefusesWithoutANetworkOrAProductionFile) {
  // The refusal clears the screen, prints the message between blank lines, pads with seventeen
  // newlines and waits for Enter. Its text must match character for character.
  const std::string refusal =
      "\f\n\n\nA NETWORK and a PRODUCTION file have to be SPECIFED\nbefore doing productions from a file.\n\n"
      "To specify a network choose 'b' at the main menu." +
      std::string(17, '\n') + kPressEnter;
  // All three missing-precondition cases share one screen. Only with both present does the runner
  // reach the file, and white space alone yields no production.
  const RefusalCase cases[] = {
      {"neither", false, false, refusal},
      {"no network", false, true, refusal},
      {"no file", true, false, refusal},
      // A file of nothing but white space runs no production at all.
      {"empty file", true, true, "\f" + kToContinue},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatorState state;
    if (c.network) set_paired_network(state, 2);
    if (c.file) open_production(state, temp_path("blank.pro"), " \n\t\n  \n");
    LogFile log;
    ScriptConsole console{"\n"};
    productions_from_file(state, console, log);
    EXPECT_EQ(console.output(), c.screen);
    EXPECT_EQ(console.pending_input(), "");
  }
}

// The keyboard screen of one production through set_paired_network(8): the
// typed values do not show, the break after the 8th value does.
std::string keyboard_screen(const std::string& outputs) {
  // ScriptConsole does not echo typed input, so the input line shows only its label and the break
  // the runner prints after the eighth value. The output label starts in lower case, unlike the
  // file runner's.
  return "\fThere are 8 input nodes, please give the input values.\n\nInput vector:  \n" + kIndent +
         "\noutput vector:  " + outputs + "\n" + kIndent + "\n\n\nDo you want more productions?  (y/n): ";
}

// Unlike the file runner, the keyboard runner writes all eight values on one log line.
TEST(ProductionsFromKeyboard, BreaksTheScreenAfterEveryEighthValueButNeverTheLog) {
  SimulatorState state;
  set_paired_network(state, 8);
  const std::string log_path = temp_path("keys.log");
  LogFile log;
  ASSERT_TRUE(log.open(log_path));
  // The first production is on one line, then "y". The second spans two lines, then "n", and
  // "rest" must remain unread.
  ScriptConsole console{"-3 -2 -1 0 1 2 3 4\ny\n0.5 0.25\n-0.5 -0.25 1e-1 2E0 0 7\nn\nrest\n"};

  productions_from_keyboard(state, console, log);

  EXPECT_EQ(console.output(),
            keyboard_screen(" 0.04743 0.11920 0.26894 0.50000 0.73106 0.88080 0.95257 0.98201") +
                keyboard_screen(" 0.62246 0.56218 0.37754 0.43782 0.52498 0.88080 0.50000 0.99909"));
  EXPECT_EQ(read_file(log_path),
            " -3.00000 -2.00000 -1.00000  0.00000  1.00000  2.00000  3.00000  4.00000\n"
            "  0.04743  0.11920  0.26894  0.50000  0.73106  0.88080  0.95257  0.98201\n"
            "\n"
            "  0.50000  0.25000 -0.50000 -0.25000  0.10000  2.00000  0.00000  7.00000\n"
            "  0.62246  0.56218  0.37754  0.43782  0.52498  0.88080  0.50000  0.99909\n"
            "\n");
  // "n" returns at once; the next line is left for the menu.
  EXPECT_EQ(console.pending_input(), "rest\n");
}

TEST(ProductionsFromKeyboard, SurplusAndUnreadableInputIsReadByTheQuestion) {
  SimulatorState state;
  set_paired_network(state, 1);
  // "abc" gives the node 0 and stays pending: the question meets it first.
  ScriptConsole console{"abc n\n"};
  LogFile log;
  productions_from_keyboard(state, console, log);
  EXPECT_EQ(console.output(),
            "\fThere are 1 input nodes, please give the input values.\n\nInput vector:  "
            "\noutput vector:   0.50000\n\n\nDo you want more productions?  (y/n): "
            "Bad input!  Please enter 'y' or 'n':  \n");
  // The unreadable "abc" left the single node at 0, which is why the output shown is 0.50000.
  EXPECT_EQ(node_at(state.network, 1, 1).activation, 0.0f);
}

// A missing network is refused without the clear that begins the file runner's refusal, followed
// by twenty newlines before kPressEnter.
TEST(ProductionsFromKeyboard, RefusesWithoutANetwork) {
  SimulatorState state;
  ScriptConsole console{"\n"};
  LogFile log;
  productions_from_keyboard(state, console, log);
  EXPECT_EQ(console.output(),
            "\n\n\nA NETWORK has to be specified before doing productions." + std::string(20, '\n') + kPressEnter);
}

// When the script runs out, the console throws InputEnded out of the runner. Every production
// finished before that must already be flushed, and a production cut off mid-input must leave no
// partial lines.
TEST(ProductionsFromKeyboard, EndOfInputLeavesEveryFinishedProductionOnDisk) {
  const std::string first_block = "  1.00000  0.00000\n  0.73106  0.50000\n\n";
  struct Case {
    const char* script;
    std::string log;
  };
  const Case cases[] = {
      {"1 0\n", first_block},        // ends at the question
      {"1 0\ny\n0.5", first_block},  // ends inside the second production: no half entry
      {"1 0\ny\n0 1\n", first_block + "  0.00000  1.00000\n  0.50000  0.73106\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SimulatorState state;
    set_paired_network(state, 2);
    const std::string log_path = temp_path("ended.log");
    LogFile log;
    ASSERT_TRUE(log.open(log_path));
    ScriptConsole console{c.script};
    EXPECT_THROW(productions_from_keyboard(state, console, log), InputEnded);
    // Still open, yet already on disk.
    EXPECT_EQ(read_file(log_path), c.log);
  }
}

TEST(ProductionsFromKeyboard, ALogThatCannotBeWrittenDoesNotStopTheRun) {
  SimulatorState state;
  set_paired_network(state, 2);
  const std::string log_path = temp_path("full.log");
  // No file may grow past 10 bytes: the first production's log fails.
  const std::string with_log = with_file_size_limit(10, [&] {
    LogFile full;
    if (!full.open(log_path)) return std::string{"not opened"};
    ScriptConsole console{"1 0\ny\n0 1\nn\n"};
    productions_from_keyboard(state, console, full);
    // take_failure hands back the recorded failure. The runner only records it; the menu is left
    // to report it.
    const std::optional<LogFailure> failure = full.take_failure();
    return console.output() + (failure ? "|" + failure->reason : "|no failure") +
           (full.is_open() ? "|open" : "|closed") + "|" + read_file(log_path);
  });

  // Baseline run with a LogFile that was never opened; its screens must equal the failing run's.
  LogFile none;
  ScriptConsole without_log{"1 0\ny\n0 1\nn\n"};
  productions_from_keyboard(state, without_log, none);
  // The same screens; the failure waits for the menu, the log is closed and empty.
  EXPECT_EQ(with_log, without_log.output() + "|File too large|closed|");
}

}  // namespace

namespace {

TEST(ProductionsFromFile, TheSampleFileHoldsTheFourXorInputs) {
  SimulatorState state;
  set_paired_network(state, 2);
  // Reads the xor.pro shipped in the examples directory rather than a temporary file.
  state.production_file = TextReader::open(std::string{BPNET_EXAMPLES_DIR} + "/xor.pro");
  ASSERT_TRUE(state.production_file.has_value());
  const std::string log_path = temp_path("xor.log");
  {
    LogFile log;
    ASSERT_TRUE(log.open(log_path));
    ScriptConsole console{"\n"};
    productions_from_file(state, console, log);
  }
  // The four XOR input pairs in order, each output being the logistic of its input.
  EXPECT_EQ(read_file(log_path),
            "  0.00000  0.00000\n  0.50000  0.50000\n\n"
            "  0.00000  1.00000\n  0.50000  0.73106\n\n"
            "  1.00000  0.00000\n  0.73106  0.50000\n\n"
            "  1.00000  1.00000\n  0.73106  0.73106\n\n");
}

}  // namespace
