// The trace of training and the seed, on whole sessions run in-process:
// the trace's rows against the progress lines, the convergence bar and
// "f", across two networks; the same screens and files with and without
// it; a seed that repeats a session; a file that is refused or fills up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "learning/train_epochs.h"
#include "learning/training_trace.h"
#include "support/files.h"
#include "support/size_limit.h"
#include "support/test_folder.h"
#include "text/text_format.h"

namespace {

const std::string kExamples = BPNET_EXAMPLES_DIR;
constexpr const char* kHeader = "network,epoch,eta,alpha,error,seconds,seed";

// Exclusive or: a random 2-4-1 network trained 90 epochs (not a multiple
// of 20, so the last error is measured apart), then a second random
// network trained in converge mode. Each is saved as training left it,
// activations and all, then "f".
std::string script(const std::string& folder) {
  const std::string build = "b\nn\ny\n-0.5 0.5\n3\n2\n4\n1\n";
  return "\n" + build + "t\n" + kExamples + "/xor.trn\na\nn\nn\ny\n4\ny\n0.1\nn\n90\nl\ns\n" + folder +
         "/one.net\nf\nb\nn\n" + build + "c\ny\n0.05\nn\n2000\nl\ns\n" + folder + "/two.net\nf\nq\ny\n";
}

struct Session {
  std::string screens;
  std::string notes;
  std::string trace;
  std::string one;  // the networks saved
  std::string two;
};

// The session in the test's folder, whose name the screens show; each run
// makes the files anew.
Session run_session(std::optional<float> seed, bool traced) {
  const std::string folder = temp_path("run");
  std::filesystem::create_directories(folder);
  std::unique_ptr<TrainingTrace> trace;
  if (traced) {
    std::string reason;
    trace = TrainingTrace::open(folder + "/trace.csv", reason);
    EXPECT_TRUE(trace) << reason;
  }
  SimulatorState state;
  ScriptConsole console{script(folder)};
  main_menu(state, console, seed, trace.get());
  trace.reset();
  return {console.output(), console.notes(), read_file(folder + "/trace.csv"), read_file(folder + "/one.net"),
          read_file(folder + "/two.net")};
}

struct Row {
  int network = 0;
  int epoch = 0;
  float eta = 0, alpha = 0, error = 0;
  double seconds = 0;
  std::string seed;
  std::vector<std::string> fields;
};

// The rows after the header; every line ends in CRLF and has seven fields.
std::vector<Row> rows_of(const std::string& trace) {
  std::vector<Row> rows;
  std::size_t at = trace.find("\r\n");
  EXPECT_EQ(trace.substr(0, at), kHeader);
  for (at += 2; at < trace.size();) {
    const std::size_t end = trace.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a row without its line end: " << trace.substr(at);
      break;
    }
    Row row;
    std::stringstream line{trace.substr(at, end - at)};
    for (std::string field; std::getline(line, field, ',');) row.fields.push_back(field);
    at = end + 2;
    if (row.fields.size() != 7) {
      ADD_FAILURE() << "not seven fields: " << line.str();
      continue;
    }
    row.network = std::atoi(row.fields[0].c_str());
    row.epoch = std::atoi(row.fields[1].c_str());
    row.eta = std::strtof(row.fields[2].c_str(), nullptr);
    row.alpha = std::strtof(row.fields[3].c_str(), nullptr);
    row.error = std::strtof(row.fields[4].c_str(), nullptr);
    row.seconds = std::strtod(row.fields[5].c_str(), nullptr);
    row.seed = row.fields[6];
    // Nine significant digits, as the float reads back.
    for (const int f : {2, 3, 4}) {
      EXPECT_EQ(printf_string("%.9g", double{std::strtof(row.fields[f].c_str(), nullptr)}), row.fields[f]);
    }
    rows.push_back(row);
  }
  return rows;
}

// The screens from `from` up to the next screen.
std::string screen_after(const std::string& screens, std::size_t from) {
  const std::size_t end = screens.find('\f', from + 1);
  return screens.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The error the main menu shows on its third drawing after `from`: after
// the "s" and the "f" that follow "l".
std::string menu_error_after(const std::string& screens, std::size_t from) {
  std::size_t at = from;
  for (int drawing = 0; drawing < 3 && at != std::string::npos; ++drawing) {
    at = screens.find("error:                ", at + 1);
  }
  if (at == std::string::npos) return "";
  return screens.substr(at + 22, screens.find_first_of(" \n", at + 22) - at - 22);
}

TEST(TrainingTrace, RowsAgreeWithTheProgressLinesTheBarAndFindError) {
  const Session run = run_session(4242.0f, true);
  const std::vector<Row> rows = rows_of(run.trace);
  ASSERT_GT(rows.size(), 90u);
  for (const Row& row : rows) EXPECT_EQ(row.seed, "4242");

  // The learning screens: progress lines for network 1, the bar for
  // network 2; the menu after "s" and "f" shows the error.
  std::size_t first_learn = std::string::npos;
  std::size_t second_learn = std::string::npos;
  for (std::size_t at = run.screens.find('\f'); at != std::string::npos; at = run.screens.find('\f', at + 1)) {
    const std::string screen = screen_after(run.screens, at);
    if (first_learn == std::string::npos && screen.starts_with("\f          20   eta:")) first_learn = at;
    if (screen.size() > 2 && screen.find_first_not_of(" <>\n", 1) == std::string::npos) second_learn = at;
  }
  ASSERT_NE(first_learn, std::string::npos);
  ASSERT_NE(second_learn, std::string::npos);
  const std::string progress = screen_after(run.screens, first_learn);
  const std::string bar = screen_after(run.screens, second_learn);

  std::string expected_progress = "\f";
  std::string expected_bar = "\f";
  float previous_error = 100.0f;
  std::size_t i = 0;
  for (const int network : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "network " << network);
    double seconds = 0.0;
    int epoch = 0;
    for (; i < rows.size() && rows[i].network == network; ++i) {
      const Row& row = rows[i];
      // The count the menu shows: both networks start from 0.
      EXPECT_EQ(row.epoch, ++epoch);
      EXPECT_GE(row.seconds, seconds);
      seconds = row.seconds;
      if (row.epoch % kReportEvery != 0) continue;
      if (network == 1) {
        expected_progress += progress_line(row.epoch, row.eta, row.error);
      } else {
        expected_bar += std::string(static_cast<std::size_t>(convergence_column(row.error)), ' ') +
                        (row.error < previous_error ? "<\n" : ">\n");
        previous_error = row.error;
      }
    }
    // "f" shows the error of the weights the last epoch left.
    const std::size_t learned = network == 1 ? first_learn : second_learn;
    EXPECT_EQ(printf_string("%.9f", double{rows[i - 1].error}), menu_error_after(run.screens, learned + 1));
    if (network == 1) {
      EXPECT_EQ(epoch, 90);
    } else {
      EXPECT_LT(epoch, 2000) << "never converged: the bar's stop was not tried";
      EXPECT_EQ(epoch % kReportEvery, 0);
      EXPECT_LT(rows[i - 1].error, 0.05f);
    }
  }
  EXPECT_EQ(i, rows.size()) << "a row of no network";
  EXPECT_EQ(progress, expected_progress);
  EXPECT_EQ(bar, expected_bar);
}

// The trace changes nothing else: screens, notes and the saved networks
// (activations included) are the bytes of the same session without it. The
// same seed repeats a session, trace and all but the seconds; another seed
// builds other networks.
TEST(TrainingTrace, TracingChangesNothingAndASeedRepeatsTheSession) {
  const Session traced = run_session(4242.0f, true);
  const Session plain = run_session(4242.0f, false);
  EXPECT_TRUE(traced.screens == plain.screens);
  EXPECT_EQ(traced.notes, plain.notes);
  EXPECT_FALSE(traced.one.empty());
  EXPECT_EQ(traced.one, plain.one);
  EXPECT_EQ(traced.two, plain.two);

  const Session again = run_session(4242.0f, true);
  EXPECT_TRUE(again.screens == traced.screens);
  EXPECT_EQ(again.one, traced.one);
  const std::vector<Row> rows = rows_of(traced.trace);
  const std::vector<Row> repeated = rows_of(again.trace);
  ASSERT_EQ(rows.size(), repeated.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> a = rows[i].fields;
    std::vector<std::string> b = repeated[i].fields;
    a[5] = b[5] = "";  // the seconds differ between any two runs
    EXPECT_EQ(a, b) << "row " << i + 1;
  }

  const Session other = run_session(4243.0f, false);
  EXPECT_NE(other.one, plain.one);
  EXPECT_FALSE(other.screens == plain.screens);
}

TEST(TrainingTrace, OnlyARegularFileThatCanBeWrittenIsTaken) {
  const std::filesystem::path folder = fresh_folder();
  write_file(folder / "old.csv", "what was there\n");
  write_file(folder / "plain", "");
  const struct {
    std::string name;
    std::string reason;  // empty: taken
  } cases[] = {
      {(folder / "new.csv").string(), ""},
      {(folder / "old.csv").string(), ""},
      {folder.string(), "Is a directory"},
      {"/dev/null", "not a regular file"},
      {(folder / "missing" / "run.csv").string(), "No such file or directory"},
      {(folder / "plain" / "run.csv").string(), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    const bool taken = TrainingTrace::open(c.name, reason) != nullptr;
    EXPECT_EQ(taken, c.reason.empty());
    EXPECT_EQ(reason, c.reason);
    if (taken) {
      EXPECT_EQ(read_file(c.name), std::string{kHeader} + "\r\n") << "made new or emptied";
    }
  }
}

// On a full disk (a file-size limit in a child process) the trace says so
// once and stops, with whole rows in the file; the session goes on as if
// there were no trace.
TEST(TrainingTrace, AWriteThatFailsIsToldOnceAndTrainingGoesOn) {
  const Session plain = run_session(4242.0f, false);
  const std::string folder = temp_path("run");
  const std::string trace_name = folder + "/trace.csv";
  // Room for the networks saved, not for the 90 rows of the first "l".
  constexpr std::size_t kLimit = 2000;
  const std::string result = with_file_size_limit(kLimit, [&] {
    std::string reason;
    std::unique_ptr<TrainingTrace> trace = TrainingTrace::open(trace_name, reason);
    if (!trace) return "not opened: " + reason;
    SimulatorState state;
    ScriptConsole console{script(folder)};
    main_menu(state, console, 4242.0f, trace.get());
    return std::string{console.output() == plain.screens ? "same screens\n" : "other screens\n"} +
           console.notes();
  });
  EXPECT_EQ(result, "same screens\nThe trace cannot be written to " + trace_name +
                        " (File too large); tracing stopped, training goes on.\n");
  const std::string written = read_file(trace_name);
  EXPECT_LE(written.size(), kLimit);
  EXPECT_TRUE(written.ends_with("\r\n")) << "a row cut short";
  rows_of(written);
}

}  // namespace
