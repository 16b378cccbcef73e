// The edit-and-view menu and the node commands. Nodes are added and removed
// only at the end of a layer's list, so the numbering stays dense; nothing is
// renumbered and nothing is saved until the user saves from the main menu.
#include "edit/edit_commands.h"

#include <optional>

#include "edit/edge_commands.h"
#include "edit/views.h"
#include "network/memory.h"
#include "text/dialogue.h"
#include "text/menu.h"
#include "text/pause.h"

namespace {

void refuse_without_network(Console& console) {
  console.clear_screen();
  print_newlines(console, 7);
  print_spaces(console, 10);
  console.write("To 'Edit and View' a network has to be SPECIFIED ");
  console.write("in advance.\n");
  print_spaces(console, 10);
  console.write("Choose 'b' in the main menu to specify a network.");
  pause_for_enter(console, 15);
}

// Node or edge command on the left, a view on the right of three rows.
void draw_menu(Console& console) {
  console.clear_screen();
  print_newlines(console, 5);
  console.write("                      EDIT and VIEW MENU");
  print_newlines(console, 3);
  console.write("       (n)  Add a node                ");
  console.write("  (w)  View synaptic weights\n");
  console.write("       (r)  Remove a node             ");
  console.write("  (a)  View activations and thresholds\n");
  console.write("       (e)  Add an edge               ");
  console.write("  (t)  View training set\n");
  console.write("       (d)  Delete an edge\n");
  console.write("       (c)  Change edge's weight\n");
  console.write("       (q)  Quit\n");
  print_newlines(console, 9);
  console.write("Enter command letter:  ");
}

// Reads a layer number after the caller's prompt. A number outside 1 to the
// count of layers, or text that is not a number, gets the refusal screen; its
// first pause discards the rest of the typed line, the second waits for the
// user. Null after a refusal.
Layer* read_layer(SimulatorState& state, Console& console) {
  const std::optional<long long> number = read_integer(console);
  const int layers = count_layers(state.network);
  if (!number || *number < 1 || *number > layers) {
    print_newlines(console, 4);
    print(console, "There are only %d layers in the ", layers);
    console.write("network, try again.");
    pause_for_enter(console, 18, PendingLine::discard);
    return nullptr;
  }
  Layer* layer = state.network.first_layer;
  while (layer->number != *number) layer = layer->next;
  return layer;
}

// A node or its edges did not fit in memory; nothing has changed. When the
// line of the last answer is still pending, the first pause discards it.
void refuse_for_memory(Console& console, bool line_pending) {
  print_newlines(console, 4);
  console.write("Not enough memory for the new node; nothing has changed.");
  pause_for_enter(console, 18, line_pending ? PendingLine::discard : PendingLine::none);
}

// Takes the layer's last node, which has no edges, out of its list.
void take_out_last_node(Layer& layer, const Node* node) {
  if (layer.first_node == node) {
    layer.first_node = nullptr;
    return;
  }
  Node* before = layer.first_node;
  while (before->next != node) before = before->next;
  before->next = nullptr;
}

Node* last_node_of(const Layer& layer) {
  Node* node = layer.first_node;
  while (node != nullptr && node->next != nullptr) node = node->next;
  return node;
}

}  // namespace

void edit_and_view_menu(SimulatorState& state, Console& console) {
  if (!state.network_defined()) {
    refuse_without_network(console);
    return;
  }
  const MenuCommand commands[] = {
      {'n', [&] { add_node(state, console); }},
      {'r', [&] { remove_node(state, console); }},
      {'e', [&] { add_edge(state, console); }},
      {'d', [&] { delete_edge(state, console); }},
      {'c', [&] { change_edge_weight(state, console); }},
      {'w', [&] { view_weights(state, console); }},
      {'a', [&] { view_activations(state, console); }},
      {'t', [&] { view_training_set(state, console); }},
  };
  run_menu(console, {.draw = [&] { draw_menu(console); },
                     .ask_again = "Enter one of (n r e d c w a t q):  ",
                     .commands = commands,
                     .clear_after_letter = true});
}

void add_node(SimulatorState& state, Console& console) {
  console.write("Enter layer number for new node:  ");
  Layer* layer = read_layer(state, console);
  if (layer == nullptr) return;
  // All or nothing: should memory run out, the node and its edges go again.
  const Network::Mark mark = state.network.mark();
  if (!made_within_memory([&] {
        append_nodes(state.network, layer, 1, 0.0f, 0.0f);
      })) {
    refuse_for_memory(console, true);
    return;
  }
  Node* node = last_node_of(*layer);

  console.write("\n\nDo you want the node to be fully connected? ");
  if (!ask_yes_no(console)) return;
  const float random_lower = state.random_lower;
  const float random_upper = state.random_upper;
  console.write("\nChange random weights range?");
  const bool interval_typed = ask_yes_no(console);
  if (interval_typed) ask_random_interval(console, state.random_lower, state.random_upper);

  // Outgoing edges are drawn first and keep previous_weight equal to the
  // weight; the incoming ones are drawn after them and keep previous_weight 0.
  if (!made_within_memory([&] {
        connect_node_both_ways(state.network, node, layer->next, layer->previous,
                               [&state] { return state.random_weight(); });
      })) {
    take_out_last_node(*layer, node);
    state.network.drop_since(mark);
    state.random_lower = random_lower;
    state.random_upper = random_upper;
    // After the limits the rest of their line is pending; after a yes/no
    // answer nothing is.
    refuse_for_memory(console, interval_typed);
  }
}

void remove_node(SimulatorState& state, Console& console) {
  console.write("Enter layer from where the node has to be removed:  ");
  Layer* layer = read_layer(state, console);
  if (layer == nullptr) return;
  Node* node = last_node_of(*layer);
  if (node == nullptr) {
    // Nothing to remove: say so with the refusal's layout and leave the
    // network as it is.
    print_newlines(console, 4);
    print(console, "There are no nodes left in layer %d.", int{layer->number});
    pause_for_enter(console, 18, PendingLine::discard);
    return;
  }
  unlink_edges_into(state.network, node);
  unlink_edges_from(state.network, node);
  if (layer->first_node == node) {
    layer->first_node = nullptr;
  } else {
    Node* before = layer->first_node;
    while (before->next != node) before = before->next;
    before->next = nullptr;
  }
}
