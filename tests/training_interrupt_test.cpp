// Long training seen from outside, on the real program: the status line on
// a terminal's standard error, Ctrl-C that stops training after the running
// epoch and keeps every finished one, and Ctrl-C that still ends the
// program everywhere else. The networks are large enough that an epoch
// takes a noticeable time; nothing here depends on how long.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/network_file.h"
#include "support/files.h"
#include "support/network_builder.h"
#include "support/program.h"
#include "support/screen_texts.h"
#include "support/test_folder.h"
#include "text/text_format.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStopped = "they are kept and counted.";

// Values from a fixed sequence, in [-half_range, half_range).
class Draw {
 public:
  float operator()(float half_range) {
    state_ = state_ * 1103515245u + 12345u;
    return (static_cast<float>((state_ >> 8) % 10000) / 5000.0f - 1.0f) * half_range;
  }

 private:
  std::uint32_t state_ = 2024;
};

// With an edge between the first two nodes of the second layer, which
// keeps training on the record-walking engine: the compiled one would run
// an epoch here in a few milliseconds, too short for the keystrokes that
// have to land inside one.
std::string network_text(std::initializer_list<int> sizes) {
  Network network;
  make_layers(network, sizes);
  Draw draw;
  std::vector<float> weights;
  for (auto it = sizes.begin(); it + 1 < sizes.end(); ++it) {
    for (int i = 0; i < *it * *(it + 1); ++i) weights.push_back(draw(0.1f));
  }
  connect_fully(network, weights);
  Node* hidden = network.first_layer->next->first_node;
  create_edge(network, hidden, hidden->next);
  const NetworkParameters parameters{static_cast<std::int16_t>(sizes.size()), 0.01f, 0.0f, 0, 0, 1.0f, 0.01f, 0.7f};
  return network_file_text(parameters, network);
}

std::string training_text(int inputs, int outputs, int pairs) {
  Draw draw;
  std::string text;
  for (int p = 0; p < pairs; ++p) {
    for (int i = 0; i < inputs; ++i) text += printf_string("%.3f ", double{draw(0.5f) + 0.5f});
    text += "\n";
    for (int o = 0; o < outputs; ++o) text += draw(1.0f) < 0.0f ? "0 " : "1 ";
    text += "\n";
  }
  return text;
}

// An epoch of this network on this set takes a good fraction of a second.
fs::path folder_with_slow_training() {
  const fs::path folder = fresh_folder();
  write_file(folder / "start.net", network_text({200, 200, 10}));
  write_file(folder / "set.trn", training_text(200, 10, 500));
  return folder;
}

// Up to the main menu with the network and the training set loaded and
// 30000 epochs to run; the next letter starts training.
void prepare_training(Program& program) {
  ASSERT_TRUE(program.wait_for_output(kPressEnter));
  program.type("\n");
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 1));
  program.type("b\ny\nstart.net\n");
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 2));
  program.type("t\nset.trn\n");
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 3));
  program.type("n\n30000\n");
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 4));
}

int count_of(const std::string& text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The number after `label` in the last place it stands in the text.
int last_number_after(const std::string& text, std::string_view label) {
  const std::size_t at = text.rfind(label);
  if (at == std::string::npos) return -1;
  int number = -1;
  std::sscanf(text.c_str() + at + label.size(), "%d", &number);
  return number;
}

ProgramSetup setup_in(const fs::path& folder) {
  ProgramSetup setup;
  setup.folder = folder;
  return setup;
}

TEST(TrainingInterrupt, CtrlCAtATerminalStopsAfterTheEpochAndKeepsEveryFinishedOne) {
  const fs::path folder = folder_with_slow_training();
  int stopped_after = -1;
  {
    ProgramSetup setup = setup_in(folder);
    setup.on_terminal = true;
    Program program{setup};
    prepare_training(program);
    program.type("l\n");
    // A status line that knows the time per epoch: an epoch has finished.
    ASSERT_TRUE(program.wait_for_output("/epoch"));
    EXPECT_NE(program.output().find("epoch 1 of 30000; Ctrl-C stops after this epoch"), std::string::npos);
    program.type("\x03");
    ASSERT_TRUE(program.wait_for_output(kStopped));
    ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 5));
    const std::string& seen = program.output();
    stopped_after = last_number_after(seen, "Training stopped by Ctrl-C after ");
    EXPECT_GE(stopped_after, 1);
    EXPECT_LT(stopped_after, 30000);
    EXPECT_EQ(last_number_after(seen, "Epochs that have been run:"), stopped_after);
    // The last status line is erased before the note and the menu.
    const std::size_t last_status = seen.rfind("Ctrl-C stops after this epoch");
    const std::size_t note = seen.find("Training stopped by Ctrl-C");
    ASSERT_NE(last_status, std::string::npos);
    ASSERT_NE(note, std::string::npos);
    EXPECT_NE(seen.substr(last_status, note - last_status).find("\r\x1b[K"), std::string::npos);
    EXPECT_LT(note, seen.rfind("\x1b[H\x1b[2J"));

    program.type("s\nstopped.net\n");
    ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 6));
    program.type("q\ny\n");
    const Ending ending = program.wait();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 0);
  }
  ASSERT_GE(stopped_after, 1);

  // The same start trained for just that many epochs, uninterrupted, ends
  // in the same file: the finished epochs are all there, and nothing of the
  // next one.
  write_file(folder / "replay",
             printf_string("\nb\ny\nstart.net\nt\nset.trn\nn\n%d\nl\ns\nreplayed.net\nq\ny\n", stopped_after));
  ProgramSetup setup = setup_in(folder);
  setup.input_file = folder / "replay";
  Program replay{setup};
  const Ending ending = replay.wait();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(replay.error(), "");
  EXPECT_TRUE(read_file(folder / "stopped.net") == read_file(folder / "replayed.net"))
      << "the network kept after Ctrl-C is not the network of " << stopped_after << " epochs";
}

TEST(TrainingInterrupt, ASecondCtrlCDuringTheSameTrainingEndsTheProgram) {
  if (const auto why = Program::why_catching_unseen()) GTEST_SKIP() << *why;
  const fs::path folder = folder_with_slow_training();
  ProgramSetup setup = setup_in(folder);
  setup.on_terminal = true;
  Program program{setup};
  prepare_training(program);
  program.type("l\n");
  ASSERT_TRUE(program.wait_for_output("Ctrl-C stops after this epoch"));
  program.type("\x03");
  // The first Ctrl-C has been taken: the default action is back.
  ASSERT_TRUE(program.wait_until_catches(SIGINT, false));
  program.type("\x03");
  const Ending ending = program.wait();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  EXPECT_EQ(program.output().find(kStopped), std::string::npos) << "training ended before the second Ctrl-C";
}

// SIGINT sent from outside while training runs, standard error a pipe: no
// status line, one note. Outside training SIGINT ends the program as it
// always did, and what was logged is in the log.
TEST(TrainingInterrupt, SigintMidRunStopsTrainingAndElsewhereEndsTheProgram) {
  if (const auto why = Program::why_catching_unseen()) GTEST_SKIP() << *why;
  const fs::path folder = folder_with_slow_training();
  Program program{setup_in(folder)};
  prepare_training(program);
  const int screens = count_of(program.output(), "\f");
  program.type("l\n");
  // The handler is there only while training runs.
  ASSERT_TRUE(program.wait_until_catches(SIGINT));
  // Training flushes the output as the first epoch starts: the cleared
  // screen arrives, and the signal comes during an epoch.
  ASSERT_TRUE(program.wait_for_output("\f", screens + 1));
  program.send(SIGINT);
  ASSERT_TRUE(program.wait_for_error(kStopped));
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 5));
  EXPECT_TRUE(program.wait_until_catches(SIGINT, false));
  const int stopped_after = last_number_after(program.error(), "Training stopped by Ctrl-C after ");
  EXPECT_GE(stopped_after, 1);
  EXPECT_LT(stopped_after, 30000);
  EXPECT_EQ(last_number_after(program.output(), "Epochs that have been run:"), stopped_after);
  EXPECT_EQ(program.error(), printf_string("Training stopped by Ctrl-C after %d of 30000 epochs; they are kept "
                                           "and counted.\n",
                                           stopped_after));

  std::string production = "p\ns\ny\nlog\nk\n";
  for (int i = 0; i < 200; ++i) production += "0 ";
  program.type(production + "\nn\n");
  // The production menu after "p", after the log's name, after the production.
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 8));
  program.send(SIGINT);
  const Ending ending = program.wait();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  const std::string log = read_file(folder / "log");
  EXPECT_TRUE(log.size() > 200 * 9 && log.ends_with("\n\n")) << "the logged production was lost";
}

// SIGINT while a traced training runs: every finished epoch has its row,
// and the network kept is the one the same epochs leave untraced.
TEST(TrainingInterrupt, AfterCtrlCTheTraceHasARowForEveryFinishedEpoch) {
  if (const auto why = Program::why_catching_unseen()) GTEST_SKIP() << *why;
  const fs::path folder = folder_with_slow_training();
  ProgramSetup setup = setup_in(folder);
  setup.arguments = {"--trace", "run.csv"};
  Program program{setup};
  prepare_training(program);
  const int screens = count_of(program.output(), "\f");
  program.type("l\n");
  ASSERT_TRUE(program.wait_until_catches(SIGINT));
  ASSERT_TRUE(program.wait_for_output("\f", screens + 1));
  program.send(SIGINT);
  ASSERT_TRUE(program.wait_for_error(kStopped));
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 5));
  const int stopped_after = last_number_after(program.error(), "Training stopped by Ctrl-C after ");
  ASSERT_GE(stopped_after, 1);
  // Flushed at the end of "l": the rows are there before the program ends.
  const std::string trace = read_file(folder / "run.csv");
  program.type("s\nstopped.net\nq\ny\n");
  EXPECT_EQ(program.wait().status, 0);

  std::string expected_epochs;
  for (int epoch = 1; epoch <= stopped_after; ++epoch) expected_epochs += printf_string("1,%d,\n", epoch);
  std::string epochs;
  for (std::size_t at = trace.find("\r\n") + 2; at < trace.size(); at = trace.find("\r\n", at) + 2) {
    const std::size_t second_comma = trace.find(',', trace.find(',', at) + 1);
    epochs += trace.substr(at, second_comma + 1 - at) + "\n";
  }
  EXPECT_EQ(epochs, expected_epochs);
  EXPECT_TRUE(trace.ends_with("\r\n"));

  write_file(folder / "replay",
             printf_string("\nb\ny\nstart.net\nt\nset.trn\nn\n%d\nl\ns\nreplayed.net\nq\ny\n", stopped_after));
  ProgramSetup plain = setup_in(folder);
  plain.input_file = folder / "replay";
  Program replay{plain};
  EXPECT_EQ(replay.wait().status, 0);
  EXPECT_TRUE(read_file(folder / "stopped.net") == read_file(folder / "replayed.net"));
}

// On a terminal the status line comes back right under every progress
// line, so that it stays in view however fast they come, and it tells the
// error last measured.
TEST(TrainingInterrupt, TheStatusLineIsDrawnAgainUnderEveryProgressLine) {
  const fs::path folder = fresh_folder();
  write_file(folder / "start.net", network_text({20, 20, 5}));
  write_file(folder / "set.trn", training_text(20, 5, 100));
  ProgramSetup setup = setup_in(folder);
  setup.on_terminal = true;
  Program program{setup};
  ASSERT_TRUE(program.wait_for_output("Press 'enter' to continue:  "));
  program.type("\nb\ny\nstart.net\nt\nset.trn\nn\n1000\nl\n");
  ASSERT_TRUE(program.wait_for_output(kCommandPrompt, 5));
  program.type("q\ny\n");
  EXPECT_EQ(program.wait().status, 0);
  const std::string& seen = program.output();
  // On the terminal each line ends in CR LF; the status line starts with CR
  // and ends by clearing to the end of the line.
  int progress_lines = 0;
  for (std::size_t at = seen.find("   eta: "); at != std::string::npos; at = seen.find("   eta: ", at + 1)) {
    ++progress_lines;
    const std::size_t end = seen.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(seen.substr(end + 2, 7), "\repoch ") << "no status line under " << seen.substr(at - 12, end - at + 12);
  }
  EXPECT_EQ(progress_lines, 50);
  EXPECT_NE(seen.find(", error "), std::string::npos) << "no status line told the error";
}

// The status line lives on standard error only: standard output carries
// the same bytes whether standard error is a terminal or not, and the
// terminal sees nothing but status lines and their erasing.
TEST(TrainingInterrupt, TheStatusLineNeverReachesStandardOutput) {
  const fs::path folder = fresh_folder();
  write_file(folder / "start.net", network_text({20, 20, 5}));
  write_file(folder / "set.trn", training_text(20, 5, 100));
  write_file(folder / "session", "\nb\ny\nstart.net\nt\nset.trn\nn\n1000\nl\nq\ny\n");
  std::string outputs[2];
  std::string errors[2];
  for (const bool terminal : {true, false}) {
    ProgramSetup setup = setup_in(folder);
    setup.input_file = folder / "session";
    setup.error_on_terminal = terminal;
    Program program{setup};
    const Ending ending = program.wait();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 0);
    outputs[terminal] = program.output();
    errors[terminal] = program.error();
  }
  EXPECT_EQ(outputs[true], outputs[false]);
  EXPECT_NE(outputs[false].find("1000   eta:"), std::string::npos);
  EXPECT_EQ(errors[false], "");

  // "\r<status>\x1b[K" and "\r\x1b[K", nothing else.
  const std::string& status = errors[true];
  int shown = 0;
  for (std::size_t at = 0; at < status.size();) {
    ASSERT_EQ(status[at], '\r') << "at " << at;
    const std::size_t end = status.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = status.substr(at + 1, end - at - 1);
    if (!line.empty()) {
      ++shown;
      EXPECT_TRUE(line.starts_with("epoch ") && line.find(" of 1000") != std::string::npos &&
                  line.ends_with("; Ctrl-C stops after this epoch") && line.size() <= 79)
          << line;
    }
    at = end + 3;
  }
  EXPECT_GE(shown, 1);
  EXPECT_TRUE(status.ends_with("\r\x1b[K")) << "the last status line stayed";
}

}  // namespace
