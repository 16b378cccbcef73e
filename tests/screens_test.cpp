#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_texts.h"
#include "text/menu.h"
#include "text/pause.h"

namespace {

struct PauseCase {
  const char* name;
  std::string script;
  PendingLine pending;
  std::string output;  // what the screen shows, "\n" from InputEnded not included
  bool ends_input;     // the script ran out during the pause
  std::string left;    // what the pause did not read
};

// The rest of a typed line is discarded before or after the prompt, and the
// order shows when the input ends on that line.
const PauseCase kPauses[] = {
    {"one Enter", "\nnext", PendingLine::none, "\n\n" + kPressEnter, false, "next"},
    {"rest of line, then Enter", "rest\n\nnext", PendingLine::discard, "\n\n" + kPressEnter,
     false, "next"},
    {"rest of line first", "rest\n\nnext", PendingLine::discard_before_prompt,
     "\n\n" + kPressEnter, false, "next"},
    {"input ends after the prompt", "rest", PendingLine::discard, "\n\n" + kPressEnter, true,
     ""},
    {"input ends before the prompt", "rest", PendingLine::discard_before_prompt, "\n\n", true, ""},
    {"the second wait is the user's", "rest\n", PendingLine::discard, "\n\n" + kPressEnter,
     true, ""},
};

TEST(PauseForEnter, PadsPromptsAndDiscardsThePendingLine) {
  for (const PauseCase& c : kPauses) {
    SCOPED_TRACE(c.name);
    ScriptConsole console{c.script};
    bool ended = false;
    try {
      pause_for_enter(console, 2, c.pending);
    } catch (const InputEnded&) {
      ended = true;
    }
    EXPECT_EQ(console.output(), c.output);
    EXPECT_EQ(ended, c.ends_input);
    EXPECT_EQ(console.pending_input(), c.left);
  }
}

TEST(PauseForEnter, NarrowPromptHasOneSpace) {
  ScriptConsole console{"\n"};
  pause_for_enter(console, 0, PendingLine::none, PromptSpacing::narrow);
  EXPECT_EQ(console.output(), "Press 'enter' to continue: ");
}

TEST(PauseForNextPage, PromptsWaitsAndClears) {
  ScriptConsole console{"x\nnext"};
  pause_for_next_page(console, "More weights to come");
  EXPECT_EQ(console.output(), kMoreWeights + "\f");
  EXPECT_EQ(console.pending_input(), "next");
}

// A menu of two letters that records what ran; q leaves on its second use.
struct MenuRun {
  std::string output;
  std::vector<char> ran;
};

MenuRun run_test_menu(const std::string& script, bool clear_after_letter) {
  ScriptConsole console{script};
  MenuRun run;
  int quits = 0;
  const MenuCommand commands[] = {
      {'a', [&] { run.ran.push_back('a'); }},
      {'b', [&] { run.ran.push_back('b'); }},
  };
  run_menu(console, {.draw = [&] { console.write("[menu]"); },
                     .ask_again = "(a b q)",
                     .commands = commands,
                     .clear_after_letter = clear_after_letter,
                     .quit = [&] { return ++quits == 2; },
                     .after_command = [&] { run.ran.push_back('+'); }});
  run.output = console.output();
  return run;
}

TEST(RunMenu, AsksAgainForUnknownLettersAndLeavesWhenQuitSaysSo) {
  const MenuRun run = run_test_menu("x\nbanana rest\nq\nzz\na\nq\n", false);
  EXPECT_EQ(run.output, "[menu](a b q)[menu][menu](a b q)[menu]");
  EXPECT_EQ(run.ran, (std::vector<char>{'b', '+', 'a', '+'}));
}

TEST(RunMenu, ClearsAfterEveryKnownLetterQIncluded) {
  const MenuRun run = run_test_menu("x\na\nq\nq\n", true);
  EXPECT_EQ(run.output, "[menu](a b q)\f[menu]\f[menu]\f");
}

}  // namespace
