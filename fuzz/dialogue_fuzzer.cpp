// Any bytes as standard input to the whole program, in a scratch folder that
// holds copies of the example files (xor.net, xor.trn, xor.pro,
// net-2-2-1.net) and nothing else when each input starts, so that names the
// fuzzer types can be loaded, saved and logged to.
//
// The harness, not the program, keeps a run short and inside the folder:
// - an input with a '/' is skipped, so every name typed is a name in the
//   scratch folder (a fuzzer running as root must not save over /bin/sh);
// - an input with a whole number above kLargestCount is skipped, so layer,
//   node and epoch counts stay small (fractions and exponents are not
//   counts and may be anything: "1e39" still overflows a float).
// - the input ends once the network holds more than kMostEdges edges, or
//   an epoch's work (its nodes and edges, times the training pairs and
//   one for the update) passes kMostWork: typed counts below the limit
//   still build networks of forty layers of forty nodes, which took ten
//   seconds an input under the sanitizers and timed the fuzzer out, and
//   typed sets of hundreds of pairs trained on both threads for seconds,
//   while what sizes do is found on smaller ones (the engine comparison
//   takes the large cases);
// - the input also ends once the epochs it trained, each weighed by its
//   work, pass kMostTraining: inputs that typed "l" again and again (a
//   network of a few nodes, six hundred pairs, six hundred epochs) took
//   one to two seconds each, and the dialogue ran at 50 inputs a second
//   where it now runs at three times that, repeating epochs the engine
//   comparison covers;
// - the clock is stopped, so the seed of the random weights, taken from the
//   time of day, is the same on every run of an input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_menu.h"
#include "fuzz_console.h"
#include "state/state.h"

namespace fs = std::filesystem;

namespace {

constexpr long kLargestCount = 64;
constexpr std::size_t kMostEdges = 2048;
constexpr std::size_t kMostWork = 65536;
constexpr std::size_t kMostTraining = std::size_t{1} << 16;

fs::path g_scratch;
fs::path g_home;  // the folder the fuzzer was started in, where its corpus paths lead
std::vector<std::pair<std::string, std::string>> g_files;  // name, contents

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A run of digits is a count that may be read when it does not continue a
// word or stand after a point or an exponent's letter ("1e-400", "x99").
bool requests_too_much(std::string_view input) {
  for (std::size_t at = 0; at < input.size();) {
    if (!is_digit(static_cast<unsigned char>(input[at]))) {
      ++at;
      continue;
    }
    std::size_t before = at;
    if (before > 0 && (input[before - 1] == '+' || input[before - 1] == '-')) --before;
    const bool counts = before == 0 || (!is_letter(static_cast<unsigned char>(input[before - 1])) &&
                                        input[before - 1] != '.');
    long value = 0;
    while (at < input.size() && is_digit(static_cast<unsigned char>(input[at]))) {
      if (value <= kLargestCount) value = value * 10 + (input[at] - '0');
      ++at;
    }
    if (counts && value > kLargestCount) return true;
  }
  return false;
}

}  // namespace

// Half past midnight at every call.
extern "C" std::time_t time(std::time_t* out) noexcept {
  struct tm midnight_thirty {};
  midnight_thirty.tm_year = 100;
  midnight_thirty.tm_mday = 1;
  midnight_thirty.tm_min = 30;
  const std::time_t when = mktime(&midnight_thirty);
  if (out != nullptr) *out = when;
  return when;
}

namespace {

// The folder as a fresh copy would be: whatever the last input made is
// removed, and an example file it changed or removed is written again. Most
// inputs write nothing, and then nothing is written or removed either.
void restore(const fs::path& run) {
  std::vector<bool> intact(g_files.size(), false);
  for (const fs::directory_entry& entry : fs::directory_iterator(run)) {
    std::size_t k = 0;
    while (k < g_files.size() && g_files[k].first != entry.path().filename()) ++k;
    if (k < g_files.size() && entry.is_regular_file() && !entry.is_symlink() &&
        entry.file_size() == g_files[k].second.size() && read_file(entry.path()) == g_files[k].second) {
      intact[k] = true;
    } else {
      fs::remove_all(entry.path());
    }
  }
  for (std::size_t k = 0; k < g_files.size(); ++k) {
    if (!intact[k]) std::ofstream(run / g_files[k].first, std::ios::binary) << g_files[k].second;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const fs::path& file : {fs::path{BPNET_EXAMPLES_DIR} / "xor.net", fs::path{BPNET_EXAMPLES_DIR} / "xor.trn",
                               fs::path{BPNET_EXAMPLES_DIR} / "xor.pro",
                               fs::path{BPNET_TEST_DATA_DIR} / "net-2-2-1.net"}) {
    g_files.emplace_back(file.filename().string(), read_file(file));
  }
  std::string folder = (fs::temp_directory_path() / "bpnet-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  g_scratch = fs::absolute(folder);
  g_home = fs::current_path();
  fs::create_directory(g_scratch / "run");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input{reinterpret_cast<const char*>(data), size};
  if (input.find('/') != std::string_view::npos || requests_too_much(input)) return -1;

  const fs::path run = g_scratch / "run";
  restore(run);
  if (chdir(run.c_str()) != 0) std::abort();

  SimulatorState state;
  FuzzConsole console{input, false};
  // Epochs are counted by the rise of epochs_run between two bytes read;
  // a network made or loaded in between (which sets the count) starts the
  // count again without adding to the training.
  std::size_t trained = 0;
  int epochs_seen = 0;
  int networks_seen = 0;
  console.end_input_when([&] {
    const Network::Mark made = state.network.mark();
    const std::size_t work = (made.nodes + made.edges) * (state.training_set.size() + 1);
    const int epochs = state.epochs_run;
    if (state.networks_made == networks_seen && epochs > epochs_seen) {
      trained += static_cast<std::size_t>(epochs - epochs_seen) * work;
    }
    epochs_seen = epochs;
    networks_seen = state.networks_made;
    return made.edges > kMostEdges || work > kMostWork || trained > kMostTraining;
  });
  try {
    main_menu(state, console);
  } catch (const InputEnded&) {
  }
  if (chdir(g_home.c_str()) != 0) std::abort();
  return 0;
}
