// Build or load a network; save it. These commands print; the file itself
// is read, formatted and written in network_file.cpp.
#include "storage/network_commands.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include "network/memory.h"
#include "storage/network_file.h"
#include "text/dialogue.h"
#include "text/file_identity.h"
#include "text/number_syntax.h"
#include "text/pause.h"

namespace {

NetworkParameters parameters_of(const SimulatorState& state) {
  return {.layer_count = state.layer_count,
          .eta = state.learning.eta,
          .alpha = state.learning.alpha,
          .epochs_run = state.epochs_run,
          .symmetric = state.transfer.symmetric,
          .amplitude = state.transfer.amplitude,
          .eta_increase_rate = state.learning.eta_increase_rate,
          .eta_bound = state.learning.eta_bound};
}

void take_parameters(SimulatorState& state, const NetworkParameters& p) {
  state.layer_count = p.layer_count;
  state.learning.eta = p.eta;
  state.learning.alpha = p.alpha;
  state.epochs_run = p.epochs_run;
  state.transfer.symmetric = p.symmetric;
  state.transfer.amplitude = p.amplitude;
  state.learning.eta_increase_rate = p.eta_increase_rate;
  state.learning.eta_bound = p.eta_bound;
}

// Writes the prompt and reads a 16-bit count; anything else is discarded
// with the rest of its line and the prompt is written again.
int ask_count(Console& console, const std::string& prompt) {
  while (true) {
    console.write(prompt);
    const std::optional<long long> count = read_integer(console);
    if (count && fits_16_bits(*count)) {
      return static_cast<int>(*count);
    }
    discard_line(console);
  }
}

// What the build path changes besides the network, kept for a refusal.
struct BuildSettings {
  std::int16_t layer_count;
  float random_lower;
  float random_upper;
  float random_seed;
};

BuildSettings build_settings_of(const SimulatorState& state) {
  return {state.layer_count, state.random_lower, state.random_upper, state.random_seed};
}

void restore_build_settings(SimulatorState& state, const BuildSettings& settings) {
  state.layer_count = settings.layer_count;
  state.random_lower = settings.random_lower;
  state.random_upper = settings.random_upper;
  state.random_seed = settings.random_seed;
}

// The pause after a refused file: the rest of the line with the typed name
// is discarded, then the user presses Enter.
void pause_after_typed_name(Console& console, int padding_newlines) {
  pause_for_enter(console, padding_newlines, PendingLine::discard);
}

// Whatever went wrong, the result is no network at all.
void leave_no_network(SimulatorState& state) {
  state.network.clear();
  state.network_name = kNoFileName;
  state.forget_network_files();
  state.epochs_run = 0;
}

}  // namespace

bool ask_layers(SimulatorState& state, Console& console, Network& network) {
  const int layers = ask_count(console, "\n\nEnter number of layers:  ");
  state.layer_count = static_cast<std::int16_t>(layers);
  print_newlines(console, 1);
  if (layers < 1) {
    console.write("\nThere should be at least one layer, ABORTED.\n");
    pause_for_enter(console, 22, PendingLine::discard);
    return false;
  }
  create_layers(network, layers);
  for (Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    const std::string prompt = printf_string("Number of nodes for layer No. %d:  ", int{layer->number});
    int nodes = ask_count(console, prompt);
    while (nodes < 1) {
      console.write("\nThere must be at least one node.\n\n");
      nodes = ask_count(console, prompt);
    }
    append_nodes(network, layer, nodes, 0.0f, 0.0f);
  }
  return true;
}

void connect_all_random(SimulatorState& state, Network& network) {
  for (Layer* layer = network.first_layer; layer != nullptr && layer->next != nullptr;
       layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      connect_node_to_layer(network, node, layer->next, [&state] { return state.random_weight(); });
    }
  }
}

void open_network_file(SimulatorState& state, Console& console) {
  console.write("\nEnter name of file with the network:  ");
  const std::string name = read_word(console);
  std::optional<TextReader> file;
  std::variant<LoadedNetwork, FileError> result = FileError{};
  bool opened = false;
  std::optional<FileIdentity> identity;
  const bool made = made_within_memory([&] {
    file = TextReader::open(name);
    if (!file) return;
    opened = true;
    result = read_network(*file);
    identity = file->identity();
    file.reset();
  });
  if (!made) {
    // What was read is dropped before the screen; the network in memory,
    // its name and its parameters stay.
    file.reset();
    result = FileError{};
    print(console, "Unable to load %s, try again.\n", name.c_str());
    console.write("Not enough memory for this network; nothing has changed.\n");
    pause_after_typed_name(console, 21);
    return;
  }
  state.network_name = name;
  if (!opened) {
    print(console, "Unable to open %s, try again.\n", state.network_name.c_str());
    leave_no_network(state);
    pause_after_typed_name(console, 22);
    return;
  }
  if (auto* loaded = std::get_if<LoadedNetwork>(&result)) {
    take_parameters(state, loaded->parameters);
    state.network = std::move(loaded->network);
    state.forget_network_files();
    state.network_loaded_from = identity;
    ++state.networks_made;
    return;
  }
  const FileError& error = std::get<FileError>(result);
  print(console, "Unable to load %s, try again.\n", state.network_name.c_str());
  print(console, "Line %d: expected %s, found %s.\n", error.line, error.expected.c_str(),
        error.found.c_str());
  leave_no_network(state);
  pause_after_typed_name(console, 21);
}

bool write_network(SimulatorState& state, Console& console, bool name_line_pending) {
  std::string text;
  std::optional<SaveError> error;
  // The file the save replaces, if any: what it held is gone with it.
  const std::optional<FileIdentity> replaced = identity_of(state.network_name);
  if (made_within_memory([&] { text = network_file_text(parameters_of(state), state.network); })) {
    error = replace_file(state.network_name, text);
  } else {
    // The text of a large network takes about half the memory of the
    // network itself: a save may fail for want of it.
    error = SaveError{true, state.network_name, std::strerror(ENOMEM)};
  }
  text = std::string{};  // not held while the screen waits
  if (!error) {
    state.network_saved(replaced, identity_of(state.network_name));
    return true;
  }
  if (error->created) {
    print(console, "Error in writing %s (%s), the file is as it was, try again",
          error->file.c_str(), error->reason.c_str());
  } else {
    console.write("Error in openning the file, try again");
  }
  pause_for_enter(console, 22, name_line_pending ? PendingLine::discard : PendingLine::none);
  return false;
}

void build_or_load_network(SimulatorState& state, Console& console) {
  console.clear_screen();
  if (state.network_defined()) {
    print(console, "%s is in memory, do you want to save it? ", state.network_name.c_str());
    // The user asked to keep it: a save that failed leaves it in memory, with
    // its name and parameters, to be saved under another name.
    if (ask_yes_no(console) && !write_network(state, console, false)) return;
  }
  console.clear_screen();
  console.write("Do you want to load network from file? ");
  if (ask_yes_no(console)) {
    open_network_file(state, console);
    return;
  }
  console.write("\nDo you want random weights? ");
  const bool random = ask_yes_no(console);
  // The new network is made apart and takes the old one's place only when
  // whole: running out of memory on the way leaves everything as it was.
  const BuildSettings before = build_settings_of(state);
  Network network;
  bool defined = false;
  const bool made = made_within_memory([&] {
    if (random) ask_random_interval(console, state.random_lower, state.random_upper);
    defined = ask_layers(state, console, network);
    if (random) connect_all_random(state, network);
  });
  if (!made) {
    network.clear();
    restore_build_settings(state, before);
    // The line that held the last number typed is still pending.
    console.write("\nNot enough memory for this network, ABORTED; nothing has changed.\n");
    pause_for_enter(console, 22, PendingLine::discard);
    return;
  }
  // The old network is dropped here; with no layer typed there is none.
  state.network = std::move(network);
  ++state.networks_made;
  state.network_name = defined ? kUnnamedNetwork : kNoLayersName;
  state.forget_network_files();
  state.epochs_run = 0;
}

void save_network_command(SimulatorState& state, Console& console) {
  console.clear_screen();
  if (!state.network_defined()) {
    console.write("a network has to be defined before saving it.\n");
    pause_for_enter(console, 20);
    return;
  }
  console.write("Enter name for file to save network:  ");
  // The network takes the name even when the save fails.
  state.network_name = read_word(console);
  write_network(state, console, true);
}
