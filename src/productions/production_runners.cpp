// Running productions from the production file and from the keyboard.
#include "productions/production_runners.h"

#include <string>

#include "network/network.h"
#include "network/transfer.h"
#include "text/dialogue.h"
#include "text/pause.h"

namespace {

// The labels "Input vector:   " and "Output vector:  " are this wide, and so
// is the indent of a continuation line.
constexpr int kLabelWidth = 16;

// One production's lines of the log, gathered while it runs and written
// whole at its end: input that ends halfway through a production typed at
// the keyboard leaves no half entry behind.
class LogEntry {
 public:
  explicit LogEntry(LogFile& log_file) : log_file_(log_file) {}

  void add_value(float value) { text_ += printf_string(" %8.5f", double{value}); }
  void add(const char* text) { text_ += text; }

  // Writes the entry when the log is open, and it reaches the system at
  // once: nothing logged waits in a buffer while the user is asked something.
  void commit() { log_file_.write(text_); }

 private:
  LogFile& log_file_;
  std::string text_;
};

// The file runner's lines hold at most 7 values after the label. The
// position runs from 1; a break sets it to 0 just before the step, so a
// break follows the 7th, 14th, ... value when another follows.
void after_listed_value(Console& console, LogEntry& entry, const Node* node, int& position, int& lines) {
  if (position >= 7 && node->next != nullptr) {
    console.write("\n");
    entry.add("\n");
    print_spaces(console, kLabelWidth);
    ++lines;
    position = 0;
  }
  ++position;
}

// The keyboard runner breaks the screen line after every 8th value, the last
// one too; the log line stays whole.
void after_typed_value(Console& console, int& position) {
  if (position > 6) {
    console.write("\n");
    print_spaces(console, kLabelWidth);
    position = 0;
  } else {
    ++position;
  }
}

}  // namespace

float read_production_value(TextReader& file) { return file.read_real().value_or(0.0f); }

void productions_from_file(SimulatorState& state, Console& console, LogFile& log_file) {
  console.clear_screen();
  const bool file_ready = state.production_file_open();
  if (file_ready) state.production_file->rewind();
  if (!state.network_defined() || !file_ready) {
    print_newlines(console, 3);
    console.write("A NETWORK and a PRODUCTION file have to be SPECIFED\n");
    console.write("before doing productions from a file.");
    print_newlines(console, 2);
    console.write("To specify a network choose 'b' at the main menu.");
    pause_for_enter(console, 17);
    return;
  }

  TextReader& file = *state.production_file;
  const Network& network = state.network;
  int lines = 0;
  while (!file.at_end_of_file()) {
    LogEntry entry{log_file};
    console.write("Input vector:   ");
    ++lines;
    int position = 1;
    for (Node* node = network.first_layer->first_node; node != nullptr; node = node->next) {
      node->activation = read_production_value(file);
      print(console, "%8.5f", double{node->activation});
      entry.add_value(node->activation);
      after_listed_value(console, entry, node, position, lines);
    }
    forward_pass(network, state.transfer);

    console.write("\nOutput vector:  ");
    entry.add("\n");
    ++lines;
    position = 1;
    for (const Node* node = last_layer(network)->first_node; node != nullptr; node = node->next) {
      print(console, "%8.5f", double{node->activation});
      entry.add_value(node->activation);
      after_listed_value(console, entry, node, position, lines);
    }
    print_newlines(console, 2);
    entry.add("\n\n");
    entry.commit();

    file.skip_line();
    pause_when_screen_full(console, lines);
  }
  print_newlines(console, 1);
  console.write("To continue press 'Enter': ");
  wait_for_enter(console);
}

void productions_from_keyboard(SimulatorState& state, Console& console, LogFile& log_file) {
  if (!state.network_defined()) {
    print_newlines(console, 3);
    console.write("A NETWORK has to be specified before doing ");
    console.write("productions.");
    pause_for_enter(console, 20);
    return;
  }

  const Network& network = state.network;
  do {
    LogEntry entry{log_file};
    console.clear_screen();
    print(console, "There are %d input nodes, ", count_input_nodes(network));
    console.write("please give the input values.\n\n");
    console.write("Input vector:  ");
    int position = 0;
    for (Node* node = network.first_layer->first_node; node != nullptr; node = node->next) {
      // Text that is not a number stays pending for the next question.
      node->activation = read_real(console).value_or(0.0f);
      entry.add_value(node->activation);
      after_typed_value(console, position);
    }
    forward_pass(network, state.transfer);

    console.write("\n");
    console.write("output vector:  ");
    entry.add("\n");
    position = 0;
    for (const Node* node = last_layer(network)->first_node; node != nullptr; node = node->next) {
      print(console, "%8.5f", double{node->activation});
      entry.add_value(node->activation);
      after_typed_value(console, position);
    }
    print_newlines(console, 3);
    entry.add("\n\n");
    entry.commit();
    console.write("Do you want more productions? ");
  } while (ask_yes_no(console));
}

void pause_when_screen_full(Console& console, int& lines) {
  if (lines > kPageLines) {
    pause_for_next_page(console, "More productions coming");
    lines = 0;
  } else {
    ++lines;
  }
}
