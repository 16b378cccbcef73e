// The weights, activations and training-set listings. The first two need
// the network that the menu requires; the third tests for a training set
// itself and shows the vectors as loaded, whatever the network is now.
#include "edit/views.h"

#include <cstddef>
#include <vector>

#include "text/dialogue.h"
#include "text/pause.h"

namespace {

// One vector of the training-set view: eight values to a screen line,
// continuation lines indented under the first value. Adds the continuation
// lines to the line count.
void show_vector(Console& console, const std::vector<float>& values, int& line_count) {
  int position = 1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    print(console, "  %5.3f", double{values[i]});
    if (position >= 8 && i + 1 < values.size()) {
      ++line_count;
      position = 0;
      console.write("\n");
      print_spaces(console, 14);
    }
    ++position;
  }
}

}  // namespace

void view_weights(const SimulatorState& state, Console& console) {
  print_spaces(console, 7);
  console.write("Layer   Node        Weight      Node   Layer\n");
  int line_count = 0;
  for (const Layer* layer = state.network.first_layer; layer != nullptr && layer->next != nullptr;
       layer = layer->next) {
    console.write("\n");
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        print_spaces(console, 4);
        print(console, "%6d%8d", int{layer->number}, int{edge->source->number});
        print_spaces(console, 4);
        print(console, "%11.5f%9d%7d\n", double{edge->weight}, int{edge->target->number},
              int{edge->target->layer_number});
        if (line_count > kPageLines) {
          pause_for_next_page(console, "More weights to come");
          print_spaces(console, 7);
          console.write("Layers   Node     Weight     Node   Layer\n\n");
          line_count = 0;
        } else {
          ++line_count;
        }
      }
    }
    ++line_count;  // the empty line that opens the next layer's block
  }
  pause_for_enter(console, 2);
}

void view_activations(const SimulatorState& state, Console& console) {
  console.clear_screen();
  console.write("  Layer     Node        Activity      Threshold\n\n");
  for (const Layer* layer = state.network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      print(console, "%5d    %5d  --->  %10.6f    %10.6f\n", int{layer->number}, int{node->number},
            double{node->activation}, double{node->threshold});
    }
    console.write("\n");
  }
  pause_for_enter(console, 0);
}

void view_training_set(const SimulatorState& state, Console& console) {
  console.clear_screen();
  int line_count = 0;
  if (!state.training_set_loaded()) {
    print_newlines(console, 7);
    print_spaces(console, 10);
    console.write("A TRAINING SET has to be SPECIFIED to view it.\n");
    print_spaces(console, 10);
    console.write("Choose 't' in the main menu.");
    print_newlines(console, 13);
  } else {
    const TrainingSet& pairs = state.training_set;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      ++line_count;
      console.write("Input vector: ");
      show_vector(console, pairs[i].inputs, line_count);
      console.write("\nOutput vector:");
      ++line_count;
      show_vector(console, pairs[i].targets, line_count);
      console.write("\n\n");
      line_count += 2;
      if (line_count > kPageLines && i + 1 < pairs.size()) {
        line_count = 0;
        pause_for_next_page(console, "More training pairs coming");
      } else {
        ++line_count;
      }
    }
  }
  pause_for_enter(console, 2);
}
