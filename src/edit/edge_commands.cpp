// The edge commands. Each names two nodes by four typed integers; no check is
// made on the pair, so an edge may join a node to itself, run backwards, or
// run beside an edge already there. Only the weight of an edge is ever set
// here: previous_weight, change, previous_change and gradient stay as they
// were, so the next training step's momentum sees the edit.
#include "edit/edge_commands.h"

#include <optional>

#include "network/memory.h"
#include "text/dialogue.h"
#include "text/number_syntax.h"
#include "text/pause.h"

namespace {

using Answer = std::optional<long long>;

struct UnitQuestions {
  const char* heading;
  const char* source_layer;
  const char* source_node;
  int newlines_between;
  const char* target_layer;
  const char* target_node;
};

// Layer and node numbers are 16-bit: an answer outside that range names no
// node, rather than wrapping onto one.
bool names_a_number(const Answer& answer) { return answer && fits_16_bits(*answer); }

Node* find_unit(const Network& network, const Answer& layer, const Answer& node) {
  if (!names_a_number(layer) || !names_a_number(node)) return nullptr;
  return find_node(network, static_cast<int>(*layer), static_cast<int>(*node));
}

struct UnitAnswers {
  Answer source_layer, source_node, target_layer, target_node;

  Node* source(const Network& network) const { return find_unit(network, source_layer, source_node); }
  Node* target(const Network& network) const { return find_unit(network, target_layer, target_node); }
};

// On a cleared screen under the heading, asks the four questions in turn.
// Once an answer is not a number, the later questions are neither asked nor
// read and their answers stay empty; the text stays pending for the failure
// screen's pause to discard with its line.
UnitAnswers ask_units(Console& console, const UnitQuestions& questions) {
  console.clear_screen();
  console.write(questions.heading);
  print_newlines(console, 2);
  UnitAnswers answers;
  bool answering = true;
  auto ask = [&](const char* prompt) -> Answer {
    if (!answering) return std::nullopt;
    console.write(prompt);
    Answer answer = read_integer(console);
    answering = answer.has_value();
    return answer;
  };
  answers.source_layer = ask(questions.source_layer);
  answers.source_node = ask(questions.source_node);
  if (answering) print_newlines(console, questions.newlines_between);
  answers.target_layer = ask(questions.target_layer);
  answers.target_node = ask(questions.target_node);
  return answers;
}

void press_enter_after_check(Console& console, const char* advice, int newlines) {
  console.write(advice);
  // The rest of the line that held the last answer goes first.
  pause_for_enter(console, newlines, PendingLine::discard);
}

}  // namespace

void add_edge(SimulatorState& state, Console& console) {
  const UnitAnswers units = ask_units(console, {"Enter the units that the edge will connect.",
                                                "Layer number of source unit:   ",
                                                "Number of source unit:         ", 1,
                                                "Layer number of target unit:   ",
                                                "Number of target unit:         "});
  Node* target = units.target(state.network);
  Node* source = units.source(state.network);

  Edge* edge = nullptr;
  if (target == nullptr || source == nullptr) {
    print_newlines(console, 6);
    console.write("One of the specified units could not be found.\n");
    console.write("Check the network using the 'view menu.'");
    print_newlines(console, 7);
    wait_for_enter(console);
  } else if (!made_within_memory([&] { edge = create_edge(state.network, source, target); })) {
    // The record is made before it is linked: without it nothing changed.
    print_newlines(console, 6);
    console.write("Not enough memory for the new edge; nothing has changed.");
    print_newlines(console, 8);
    wait_for_enter(console);
  } else {
    print_newlines(console, 1);
    console.write("Do you want a random weight?");
    if (ask_yes_no(console)) {
      console.write("Change random weight range? ");
      if (ask_yes_no(console)) ask_random_interval(console, state.random_lower, state.random_upper);
      edge->weight = state.random_weight();
      print_newlines(console, 2);
      print(console, "The given weight was: %8.5f", double{edge->weight});
    } else {
      print_newlines(console, 2);
      console.write("Enter edge's weight:  ");
      // Text that is not a number leaves the weight 0; the pause below
      // discards it with the rest of the line.
      if (const auto weight = read_real(console)) edge->weight = *weight;
      wait_for_enter(console);
    }
  }
  pause_for_enter(console, 2);
}

void delete_edge(SimulatorState& state, Console& console) {
  const UnitAnswers units = ask_units(console, {"Enter the description of the units to be disconnected.",
                                                "Enter layer number of source unit:  ",
                                                "Enter number of source unit:        ", 1,
                                                "Enter layer number of target unit:  ",
                                                "Enter number of target unit:        "});
  Node* target = units.target(state.network);
  Node* source = units.source(state.network);

  if (target != nullptr && source != nullptr) {
    // The newest edge from source to target leaves both lists; without one
    // nothing changes, and nothing is said either way.
    remove_incoming_from(target, source);
    remove_outgoing_to(source, target);
    return;
  }
  print_newlines(console, 4);
  console.write("One of the specified nodes could not be found;\n");
  press_enter_after_check(console, "Check the network using the 'view menu'.", 11);
}

void change_edge_weight(SimulatorState& state, Console& console) {
  const UnitAnswers units = ask_units(console, {"Enter the units the edge is connecting.",
                                                "Layer number of source unit:  ",
                                                "Number of source node:        ", 2,
                                                "Layer number of target unit:  ",
                                                "Number of target unit:        "});
  Node* source = units.source(state.network);
  if (source == nullptr) {
    print_newlines(console, 2);
    console.write("The source node could not be found.\n");
  } else {
    Edge* edge = source->outgoing;
    if (units.target_layer && units.target_node) {
      while (edge != nullptr && !(edge->target->number == *units.target_node &&
                                  edge->target->layer_number == *units.target_layer)) {
        edge = edge->next_outgoing;
      }
    } else {
      edge = nullptr;
    }
    if (edge != nullptr) {
      print_newlines(console, 2);
      print(console, "The current edge's weight is %f", double{edge->weight});
      console.write("\nEnter new weight:             ");
      if (const auto weight = read_real(console)) {
        edge->weight = *weight;
      } else {
        // The weight stays; the text must not reach the menu as a command.
        discard_line(console);
      }
      return;
    }
    print_newlines(console, 2);
    console.write("There is no edge between the specified units.\n");
  }
  press_enter_after_check(console, "Check the network and try again.", 10);
}
