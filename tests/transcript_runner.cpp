// Runs tests/transcripts/<name>.in through a program and compares its whole
// standard output with <name>.out, byte for byte.
//
//   <name>.files/   copied into the empty working folder before the run
//   <name>.expect/  every file here must stand in the working folder after it
//   <name>.status   the exit status expected (default: not checked)
//
//   transcript_runner PROGRAM FOLDER [NAME...]
//       checks the named transcripts of the folder, or all of them;
//   transcript_runner --update PROGRAM FOLDER NAME...
//       rewrites <name>.out, <name>.status and the files already in
//       <name>.expect/ from what the program did, for a screen that was
//       changed on purpose; the change is then read in the diff. An expected
//       file the program no longer writes is removed from <name>.expect/;
//       a file it writes that is not expected is only named.
//
// The local time zone is set so that the program starts at half past
// midnight: every seed drawn from the clock is then 2^31, and the random
// weights of a transcript are the same on every run. A program that has not
// ended after 60 seconds is killed and fails.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSecondsAllowed = 60;

std::string visible(const std::string& line) {
  std::string shown;
  for (unsigned char c : line) {
    if (c == '\f') {
      shown += "\\f";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 32 || c >= 127) {
      char hex[5];  // ESC shows as \x1b, as a C string would write it
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
      shown += hex;
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  lines.push_back(line);
  return lines;
}

// The first line that differs, for the failure message.
std::string first_difference(const std::string& expected, const std::string& actual) {
  const auto want = split_lines(expected);
  const auto got = split_lines(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string a = i < want.size() ? want[i] : "<end of output>";
    const std::string b = i < got.size() ? got[i] : "<end of output>";
    if (a != b) {
      return "line " + std::to_string(i + 1) + "\n    expected: \"" + visible(a) +
             "\"\n    actual:   \"" + visible(b) + "\"";
    }
  }
  return "no line differs (trailing bytes?)";
}

std::string half_past_midnight_zone() {
  const long seconds = static_cast<long>(std::time(nullptr) % 86400);
  const long offset = (seconds - 1800 + 86400) % 86400;
  char zone[64];
  std::snprintf(zone, sizeof zone, "BPN+%02ld:%02ld:%02ld", offset / 3600, offset / 60 % 60,
                offset % 60);
  return zone;
}

struct Run {
  std::string output;
  int status = -1;
  bool timed_out = false;
};

Run run_program(const std::string& program, const fs::path& input, const fs::path& folder) {
  Run run;
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return run;
  const Command command{program};
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::FILE* in = std::fopen(input.c_str(), "rb");
    if (in == nullptr) _exit(126);
    dup2(fileno(in), STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    close(out_pipe[0]);
    close(out_pipe[1]);
    setenv("TZ", half_past_midnight_zone().c_str(), 1);
    command.exec();
    _exit(127);
  }
  close(out_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsAllowed);
  char buffer[65536];
  while (true) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(out_pipe[0], &ready);
    timeval wait{1, 0};
    const int n = select(out_pipe[0] + 1, &ready, nullptr, nullptr, &wait);
    if (n > 0) {
      const ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
      if (got <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      run.timed_out = true;
      break;
    }
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

bool cpu_runs(const std::string& program) {
  // The second program is built for x86-64-v3; a processor without it skips.
  if (program.find("bpnet186") == std::string::npos) return true;
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi2");
#else
  return true;
#endif
}

struct Transcript {
  fs::path folder;
  std::string name;
  fs::path file(const std::string& extension) const { return folder / (name + extension); }
};

// Runs the transcript in an empty working folder holding its .files.
Run run_transcript(const std::string& program, const Transcript& transcript, const fs::path& work) {
  empty_folder(work);
  const fs::path files = transcript.file(".files");
  if (fs::is_directory(files)) fs::copy(files, work, fs::copy_options::recursive);
  return run_program(program, fs::absolute(transcript.file(".in")), work);
}

// What differs from the transcript; empty when it passes.
std::vector<std::string> check(const Transcript& transcript, const Run& run, const fs::path& work) {
  std::vector<std::string> problems;
  if (run.timed_out) problems.push_back("did not end within " + std::to_string(kSecondsAllowed) + " seconds");
  const std::string expected = read_file(transcript.file(".out"));
  if (run.output != expected) problems.push_back("output differs at " + first_difference(expected, run.output));
  const fs::path status_file = transcript.file(".status");
  if (fs::exists(status_file)) {
    const int want = std::atoi(read_file(status_file).c_str());
    if (run.status != want) {
      problems.push_back("exit status " + std::to_string(run.status) + ", expected " + std::to_string(want));
    }
  }
  const fs::path expect = transcript.file(".expect");
  if (fs::is_directory(expect)) {
    for (const auto& entry : fs::recursive_directory_iterator(expect)) {
      if (!entry.is_regular_file()) continue;
      const fs::path produced = work / fs::relative(entry.path(), expect);
      if (!fs::exists(produced)) {
        problems.push_back("file " + produced.filename().string() + " was not written");
      } else if (read_file(produced) != read_file(entry.path())) {
        problems.push_back("file " + produced.filename().string() + " differs at " +
                           first_difference(read_file(entry.path()), read_file(produced)));
      }
    }
  }
  return problems;
}

struct Update {
  std::vector<std::string> changes;  // files rewritten or removed
  std::vector<std::string> notes;
};

// Writes the text unless the file holds it already.
void refresh(const fs::path& path, const std::string& text, const Transcript& transcript, Update& update) {
  const bool existed = fs::exists(path);
  if (existed && read_file(path) == text) return;
  write_file(path, text);
  update.changes.push_back((existed ? "rewrote " : "wrote ") + fs::relative(path, transcript.folder).string());
}

// Makes the transcript say what the program did.
Update update_transcript(const Transcript& transcript, const Run& run, const fs::path& work) {
  Update update;
  refresh(transcript.file(".out"), run.output, transcript, update);
  refresh(transcript.file(".status"), std::to_string(run.status) + "\n", transcript, update);
  std::set<fs::path> known;  // given to the program or expected from it
  for (const char* extension : {".files", ".expect"}) {
    const fs::path folder = transcript.file(extension);
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) known.insert(fs::relative(entry.path(), folder));
    }
  }
  const fs::path expect = transcript.file(".expect");
  if (fs::is_directory(expect)) {
    std::vector<fs::path> expected;
    for (const auto& entry : fs::recursive_directory_iterator(expect)) {
      if (entry.is_regular_file()) expected.push_back(entry.path());
    }
    std::sort(expected.begin(), expected.end());
    for (const fs::path& path : expected) {
      const fs::path produced = work / fs::relative(path, expect);
      if (fs::is_regular_file(produced)) {
        refresh(path, read_file(produced), transcript, update);
      } else {
        fs::remove(path);
        update.changes.push_back("removed " + fs::relative(path, transcript.folder).string() +
                                 ", which the program no longer writes");
      }
    }
  }
  std::vector<fs::path> others;
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    const fs::path relative = fs::relative(entry.path(), work);
    if (entry.is_regular_file() && known.count(relative) == 0) others.push_back(relative);
  }
  std::sort(others.begin(), others.end());
  for (const fs::path& other : others) {
    update.notes.push_back("the program also wrote " + other.string() + ", which is not checked (to check it, put a file " +
                           "of that name in " + transcript.name + ".expect/ and update again)");
  }
  return update;
}

int usage() {
  std::cerr << "usage: transcript_runner PROGRAM FOLDER [NAME...]\n"
               "       transcript_runner --update PROGRAM FOLDER NAME...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool updating = !args.empty() && args.front() == "--update";
  if (updating) args.erase(args.begin());
  if (args.size() < 2 || (updating && args.size() < 3)) return usage();
  const std::string program = fs::absolute(args[0]).string();
  const fs::path folder = args[1];
  std::vector<std::string> names(args.begin() + 2, args.end());
  if (names.empty()) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
  }
  for (const std::string& name : names) {
    if (!fs::is_regular_file(folder / (name + ".in"))) {
      std::cerr << "no transcript " << name << " in " << folder.string() << " (no " << name << ".in)\n";
      return 2;
    }
  }
  if (!cpu_runs(program)) {
    std::cout << "this processor cannot run " << program << "; skipped\n";
    return 77;
  }

  int passed = 0;
  int failed = 0;
  const fs::path scratch = fs::temp_directory_path() / ("transcripts-" + std::to_string(getpid()));
  for (const std::string& name : names) {
    const Transcript transcript{folder, name};
    const fs::path work = scratch / name;
    const Run run = run_transcript(program, transcript, work);
    if (!updating) {
      const std::vector<std::string> problems = check(transcript, run, work);
      if (problems.empty()) {
        ++passed;
        std::cout << "ok     " << name << "\n";
      } else {
        ++failed;
        std::cout << "FAILED " << name << "\n";
      }
      for (const auto& problem : problems) std::cout << "  " << problem << "\n";
    } else if (run.timed_out) {
      ++failed;
      std::cout << "FAILED " << name << "\n  did not end within " << kSecondsAllowed
                << " seconds; nothing rewritten\n";
    } else {
      const Update done = update_transcript(transcript, run, work);
      ++passed;
      std::cout << (done.changes.empty() ? "same   " : "update ") << name << "\n";
      for (const auto& line : done.changes) std::cout << "  " << line << "\n";
      for (const auto& line : done.notes) std::cout << "  " << line << "\n";
    }
  }
  fs::remove_all(scratch);
  std::cout << passed << (updating ? " brought up to date, " : " passed, ") << failed << " failed\n";
  return failed == 0 && passed > 0 ? 0 : 1;
}
