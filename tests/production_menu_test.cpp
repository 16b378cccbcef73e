#include "productions/production_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "production_fixture.h"
#include "productions/clear_command.h"
#include "productions/log_file.h"
#include "support/screen_texts.h"
#include "support/size_limit.h"
#include "text/file_identity.h"

// The expected screens below are laid out by hand, a printed line to a
// source line; the formatter would join and split them.
// clang-format off

namespace {

using namespace production_testing;

const std::string kRetry = "\nEnter one letter (p s v f k q):  ";

// Stands for the command interpreter: marks on the screen where it ran.
ClearCommand marking_clear(Console& console) {
  return [&console] { console.write("[clear]"); };
}

TEST(ProductionMenu, AcceptsOnlyItsLowerCaseLetters) {
  SimulatorState state;
  ScriptConsole console{"P\nx\nquit now\n"};
  production_menu(state, console, marking_clear(console));
  EXPECT_EQ(console.output(), menu_screen("OFF", "empty", "empty") + kRetry + kRetry + "\f");
}

TEST(ProductionMenu, LogsWhileOnAndStartsOffOnTheNextVisit) {
  SimulatorState state;
  set_paired_network(state, 2);
  const std::string log_path = temp_path("menu.log");
  ScriptConsole console{"s\ny\n" + log_path + " rest\nk\n1 0\nn\nq\n"};
  production_menu(state, console, marking_clear(console));

  EXPECT_EQ(console.output(),
            menu_screen("OFF", "empty", "empty") + "\f" +
                "\fSave productions in a file? (y/n): \nEnter file name to save productions:  " +
                menu_screen("ON", log_path, "empty") + "\f" +
                "\fThere are 2 input nodes, please give the input values.\n\nInput vector:  "
                "\noutput vector:   0.73106 0.50000\n\n\nDo you want more productions?  (y/n): " +
                menu_screen("ON", log_path, "empty") + "\f");
  // "q" closed the log with every production in it.
  EXPECT_EQ(read_file(log_path), "  1.00000  0.00000\n  0.73106  0.50000\n\n");

  ScriptConsole again{"q\n"};
  production_menu(state, again, marking_clear(again));
  EXPECT_EQ(again.output(), menu_screen("OFF", "empty", "empty") + "\f");
}

// The script with LOG and PRO replaced by the names of the log and of a
// production file holding the productions (1, 0) and (0, 1).
std::string with_names(std::string script, const std::string& log_path, const std::string& production_path) {
  for (const auto& [mark, name] : {std::pair{std::string{"LOG"}, log_path}, std::pair{std::string{"PRO"}, production_path}}) {
    for (std::size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at + name.size())) {
      script.replace(at, mark.size(), name);
    }
  }
  return script;
}

TEST(ProductionMenu, EndOfInputLeavesACompleteLog) {
  const std::string both =
      "  1.00000  0.00000\n  0.73106  0.50000\n\n  0.00000  1.00000\n  0.50000  0.73106\n\n";
  struct Case {
    const char* where;
    const char* script;
  };
  const Case cases[] = {
      {"at the question", "s\ny\nLOG\nk\n1 0\ny\n0 1\n"},
      {"inside a production", "s\ny\nLOG\nk\n1 0\ny\n0 1\ny\n1"},
      {"at the menu", "s\ny\nLOG\nk\n1 0\ny\n0 1\nn\n"},
      {"at the pause after a file run", "p\nPRO\ns\ny\nLOG\nf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SimulatorState state;
    set_paired_network(state, 2);
    const std::string log_path = temp_path("ended.log");
    const std::string production_path = temp_path("ended.pro");
    write_file(production_path, "1 0\n0 1\n");
    ScriptConsole console{with_names(c.script, log_path, production_path)};
    EXPECT_THROW(production_menu(state, console, marking_clear(console)), InputEnded);
    EXPECT_EQ(read_file(log_path), both);
  }
}

// The menu run in a child process whose files may not grow beyond limit
// bytes; its screen, then "|", then what the log holds.
std::string menu_on_a_full_disk(std::size_t limit, const std::string& script, const std::string& log_path) {
  return with_file_size_limit(limit, [&] {
    SimulatorState state;
    set_paired_network(state, 2);
    ScriptConsole console{script};
    production_menu(state, console, marking_clear(console));
    return console.output() + "|" + read_file(log_path) + "|" + console.pending_input();
  });
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ProductionMenu, ALogThatCannotBeWrittenIsReportedOnceAndSwitchedOff) {
  // One production makes 39 bytes of log: the second one passes the limit
  // part way through and the third finds the log closed.
  const std::string first = "  1.00000  0.00000\n  0.73106  0.50000\n\n";
  struct Case {
    const char* runner;
    const char* script;
  };
  const Case cases[] = {
      {"keyboard", "s\ny\nLOG\nk\n1 0\ny\n0 1\ny\n1 1\nn\n\nq\n"},
      {"file", "p\nPRO\ns\ny\nLOG\nf\n\n\nq\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runner);
    const std::string log_path = temp_path("full.log");
    const std::string production_path = temp_path("full.pro");
    write_file(production_path, "1 0\n0 1\n1 1\n");
    const std::string result = menu_on_a_full_disk(50, with_names(c.script, log_path, production_path), log_path);
    const std::string screen = result.substr(0, result.find('|'));
    const std::string failure = "\fThere are problems writing file " + log_path + ": File too large." +
                                std::string(22, '\n') + kPressEnter;
    EXPECT_EQ(count_of(screen, "There are problems"), 1u);
    EXPECT_NE(screen.find(failure + menu_screen("OFF", "empty", c.runner == std::string{"file"} ? production_path : "empty")),
              std::string::npos)
        << screen;
    // The log ends with the last production written whole; nothing is left unread.
    EXPECT_EQ(result.substr(result.find('|')), "|" + first + "|");
  }
}

TEST(ProductionMenu, ALogReadAsTheProductionFileEndsWhereItEndedWhenTheRunBegan) {
  SimulatorState state;
  set_paired_network(state, 2);
  const std::string log_path = temp_path("own.log");
  // One production typed, then the log itself as the production file: each
  // production run from it adds to it.
  ScriptConsole console{with_names("s\ny\nLOG\nk\n1 0\nn\np\nLOG\nf\n\nq\n", log_path, "")};
  production_menu(state, console, marking_clear(console));
  EXPECT_EQ(count_of(console.output(), "Input vector:   "), 2u);
  EXPECT_EQ(read_file(log_path),
            "  1.00000  0.00000\n  0.73106  0.50000\n\n"
            "  1.00000  0.00000\n  0.73106  0.50000\n\n"
            "  0.73106  0.50000\n  0.67504  0.62246\n\n");
}

struct SwitchValues {
  LogFile log_file;
};

void run_switch(SwitchValues& values, ScriptConsole& console, const SimulatorState& state = SimulatorState{}) {
  switch_save_productions(state, console, values.log_file);
}

TEST(SwitchSaveProductions, YesOpensTheLogAndNoClosesIt) {
  const std::string log_path = temp_path("switch.log");
  SwitchValues values;
  ScriptConsole on{"yes\n" + log_path + "\n"};
  run_switch(values, on);
  EXPECT_EQ(on.output(), "\fSave productions in a file? (y/n): \nEnter file name to save productions:  ");
  EXPECT_EQ(values.log_file.path(), log_path);
  EXPECT_TRUE(values.log_file.is_open());

  // A second "n" finds nothing to close and changes nothing.
  for (int i = 0; i < 2; ++i) {
    ScriptConsole off{"n\n"};
    run_switch(values, off);
    EXPECT_EQ(off.output(), "\fSave productions in a file? (y/n): ");
    EXPECT_FALSE(values.log_file.is_open());
  }
}

TEST(SwitchSaveProductions, AFailedOpenTurnsSavingOffEvenWhenItWasOn) {
  SwitchValues values;
  ScriptConsole on{"y\n" + temp_path("first.log") + "\n"};
  run_switch(values, on);
  ASSERT_TRUE(values.log_file.is_open());

  const std::string bad = temp_path("no-such-folder") + "/x.log";
  ScriptConsole failed{"y\n" + bad + " more words\n\n"};
  run_switch(values, failed);
  EXPECT_EQ(failed.output(), "\fSave productions in a file? (y/n): \nEnter file name to save productions:  "
                             "There are problems opening file " +
                                 bad + "." + std::string(22, '\n') + kPressEnter);
  // The pause waited for an Enter of its own.
  EXPECT_EQ(failed.pending_input(), "");
  EXPECT_FALSE(values.log_file.is_open());
}

TEST(SwitchSaveProductions, OnlyARegularFileCanBeTheLog) {
  const std::string folder = temp_path("folder");
  std::filesystem::create_directories(folder);
  const std::string unread = temp_path("unread.pipe");
  const std::string read = temp_path("read.pipe");
  for (const std::string& pipe : {unread, read}) {
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  }
  // Something reads this one: a log written there would vanish.
  const int reader = open(read.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& name : {std::string{"/dev/full"}, std::string{"/dev/null"}, folder, unread, read}) {
    SCOPED_TRACE(name);
    SwitchValues values;
    ScriptConsole console{"y\n" + name + "\n\n"};
    run_switch(values, console);
    EXPECT_EQ(console.output(), "\fSave productions in a file? (y/n): \nEnter file name to save productions:  "
                                "There are problems opening file " +
                                    name + "." + std::string(22, '\n') + kPressEnter);
    EXPECT_FALSE(values.log_file.is_open());
  }
  close(reader);
  std::remove(unread.c_str());
  std::remove(read.c_str());
}

TEST(SwitchSaveProductions, NeverEmptiesAFileInUseHoweverItIsNamed) {
  const std::string production = temp_path("in-use.pro");
  const std::string network = temp_path("in-use.net");
  const std::string saved = temp_path("saved.net");
  const std::string training = temp_path("in-use.trn");
  const std::string unused = temp_path("unused");
  for (const std::string& path : {production, network, saved, training, unused}) write_file(path, "1 0\n");
  const std::string hard_link = temp_path("hard-link");
  const std::string symbolic_link = temp_path("symbolic-link");
  std::remove(hard_link.c_str());
  std::remove(symbolic_link.c_str());
  ASSERT_EQ(link(network.c_str(), hard_link.c_str()), 0);
  ASSERT_EQ(symlink(training.c_str(), symbolic_link.c_str()), 0);
  const std::string folder = production.substr(0, production.rfind('/'));
  const std::string other_spelling = folder + "/./" + production.substr(production.rfind('/') + 1);

  SimulatorState state;
  set_paired_network(state, 2);
  state.production_file = TextReader::open(production);
  // Loaded from one file and saved to another since: both hold it.
  state.network_loaded_from = identity_of(network);
  state.network_saved_to = identity_of(saved);
  state.training_file = identity_of(training);
  state.training_set = {{{1, 0}, {0, 1}}};

  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {production, "it is the production file"},
      {other_spelling, "it is the production file"},
      {network, "it holds the network"},
      {hard_link, "it holds the network"},
      {saved, "it holds the network"},
      {training, "it holds the training set"},
      {symbolic_link, "it holds the training set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A log that was ON before is closed all the same.
    SwitchValues values;
    ScriptConsole on{"y\n" + unused + "\n"};
    run_switch(values, on, state);
    ASSERT_TRUE(values.log_file.is_open());

    ScriptConsole console{"y\n" + c.name + "\n\n"};
    run_switch(values, console, state);
    EXPECT_EQ(console.output(), "\fSave productions in a file? (y/n): \nEnter file name to save productions:  "
                                "There are problems opening file " +
                                    c.name + ": " + c.reason + "." + std::string(22, '\n') + kPressEnter);
    EXPECT_EQ(console.pending_input(), "");
    EXPECT_FALSE(values.log_file.is_open());
    EXPECT_EQ(read_file(c.name), "1 0\n");
  }

  // Files no longer in use may be the log.
  state.network.clear();
  state.training_set.clear();
  for (const std::string& name : {network, saved, training}) {
    SwitchValues values;
    ScriptConsole console{"y\n" + name + "\n"};
    run_switch(values, console, state);
    EXPECT_TRUE(values.log_file.is_open()) << name;
  }
}

TEST(SwitchSaveProductions, AReplacedLogKeepsWhatItHolds) {
  SwitchValues values;
  const std::string first = temp_path("first.log");
  const std::string second = temp_path("second.log");
  ScriptConsole one{"y\n" + first + "\n"};
  run_switch(values, one);
  values.log_file.write("first run\n");
  ScriptConsole two{"y\n" + second + "\n"};
  run_switch(values, two);
  values.log_file.write("second run\n");
  EXPECT_EQ(read_file(first), "first run\n");
  EXPECT_EQ(read_file(second), "second run\n");

  // The same name again: the file starts afresh and holds only what follows.
  ScriptConsole three{"y\n" + second + "\n"};
  run_switch(values, three);
  values.log_file.write("third run\n");
  values.log_file.close();
  EXPECT_EQ(read_file(second), "third run\n");
}

TEST(OpenProductionFile, MakesTheFileCurrent) {
  SimulatorState state;
  const std::string path = temp_path("first.pro");
  write_file(path, "1 2\n");
  ScriptConsole console{path + " and more\n"};
  open_production_file(state, console, marking_clear(console));
  EXPECT_EQ(console.output(), "Enter file name:  ");
  EXPECT_TRUE(state.production_file_open());
  EXPECT_EQ(state.production_file_label(), path);
  ASSERT_TRUE(state.production_file.has_value());
  EXPECT_EQ(state.production_file->read_real(), 1.0f);
  EXPECT_EQ(console.pending_input(), "");
}

TEST(OpenProductionFile, AFailedOpenKeepsTheEarlierFile) {
  SimulatorState state;
  const std::string path = temp_path("kept.pro");
  write_file(path, "5\n");
  ScriptConsole first{path + "\n"};
  open_production_file(state, first, marking_clear(first));

  const std::string missing = temp_path("missing.pro");
  ScriptConsole console{missing + "\n\n"};
  open_production_file(state, console, marking_clear(console));
  // The command interpreter clears the screen before the message.
  EXPECT_EQ(console.output(), "Enter file name:  [clear]\n\n   Unable to open " + missing + "!\n" +
                                  std::string(20, '\n') + kPressEnter);
  EXPECT_EQ(console.pending_input(), "");
  EXPECT_TRUE(state.production_file_open());
  EXPECT_EQ(state.production_file_label(), path);
  ASSERT_TRUE(state.production_file.has_value());
  EXPECT_EQ(state.production_file->read_real(), 5.0f);

  // The menu still names the earlier file.
  ScriptConsole menu{"q\n"};
  production_menu(state, menu, marking_clear(menu));
  EXPECT_EQ(menu.output(), menu_screen("OFF", "empty", path) + "\f");
}

struct ViewCase {
  const char* what;
  int inputs;                        // 0: no network
  std::optional<std::string> file;   // none: no production file
  std::string enters;
  std::string screen;
};

TEST(ViewProductionFile, ListsOneProductionToALine) {
  const std::string end = "\n\n" + kPressEnter;
  const std::string no_file = "\n\n\n\n\n          A production FILE has to be OPEN to inspect it." +
                              std::string(16, '\n') + end;
  const std::string no_network = "\n\n\n\n\n          A NETWORK has to be specified to inspect the file." +
                                 std::string(16, '\n') + end;
  const std::string more = kMoreProductions + "\f";
  const ViewCase cases[] = {
      {"no file", 2, std::nullopt, "\n", no_file},
      {"no network", 0, "1 2\n", "\n", no_network},
      {"only white space", 2, " \n\t\r\n", "\n", end},
      {"words after the numbers, a production over two lines, a word in place of a number", 3,
       "0 0 1\n0.5 -1.25 2.0E-1   these words are ignored\n\n1\n2 3\nx 5 6\n-7 8 9",
       "\n\n",
       "   0.000   0.000   1.000\n   0.500  -1.250   0.200\n   1.000   2.000   3.000\n"
       "   0.000   0.000   0.000\n  -7.000   8.000   9.000\n" +
           more + end},
      {"DOS line ends and an end mark", 2, "1 2\r\n3 4 x\r\n\x1a" "5 6\r\n", "\n",
       "   1.000   2.000\n   3.000   4.000\n" + end},
      {"a pause after every fifth production", 1, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "\n\n\n",
       "   1.000\n   2.000\n   3.000\n   4.000\n   5.000\n" + more +
           "   6.000\n   7.000\n   8.000\n   9.000\n  10.000\n" + more + end},
      // A break after the 8th number adds a line: four productions fill a page.
      {"eight numbers to a line", 9, "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n"
       "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n", "\n\n",
       "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000\n   9.000\n"
       "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000\n   9.000\n"
       "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000\n   9.000\n"
       "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000\n   9.000\n" + more +
           "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000\n   9.000\n" + end},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatorState state;
    if (c.inputs > 0) set_paired_network(state, c.inputs);
    if (c.file) {
      const std::string path = temp_path("view.pro");
      write_file(path, *c.file);
      state.production_file = TextReader::open(path);
    }
    ScriptConsole console{c.enters};
    view_production_file(state, console);
    EXPECT_EQ(console.output(), c.screen);
    EXPECT_EQ(console.pending_input(), "");
  }
}

// Output and error of the process, caught in files while f runs.
std::string caught_output(const std::string& name, void (*f)()) {
  const std::string out_path = temp_path(name + ".out");
  const std::string err_path = temp_path(name + ".err");
  std::fflush(nullptr);
  const int saved_out = dup(STDOUT_FILENO);
  const int saved_err = dup(STDERR_FILENO);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  f();
  std::fflush(nullptr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(out);
  close(err);
  close(saved_out);
  close(saved_err);
  return read_file(out_path) + read_file(err_path);
}

TEST(ClearCommand, LeavesNothingInOutputThatIsNotATerminal) {
  const char* term = std::getenv("TERM");
  const std::optional<std::string> saved_term = term ? std::optional<std::string>{term} : std::nullopt;
  // With TERM set, "clear" writes terminal codes; without it, a complaint.
  setenv("TERM", "xterm", 1);
  EXPECT_EQ(caught_output("with_term", run_clear_command), "");
  unsetenv("TERM");
  EXPECT_EQ(caught_output("without_term", run_clear_command), "");
  if (saved_term) setenv("TERM", saved_term->c_str(), 1);
}

}  // namespace
