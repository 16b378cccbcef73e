/*
 * Renders a network as text by walking each layer's node list and each node's outgoing and
 * incoming edge lists in list order, so tests can compare whole structures as strings.
 */
#include "support/network_description.h"

#include "text/console.h"

namespace {

std::string name(const Node& node) {
  return printf_string("%d.%d", int{node.layer_number}, int{node.number});
}

}  // namespace

std::string describe_network(const Network& network, const WeightText& weight_text) {
  // Without a formatter, "%g" shows 0.5 as "0.5" and 1.0 as "1".
  const WeightText show =
      weight_text ? weight_text : [](float weight) { return printf_string("%g", double{weight}); };
  std::string text;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    text += printf_string("layer %d\n", int{layer->number});
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      text += name(*node) + " out(";
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        // A separator goes before every edge except the list head.
        if (edge != node->outgoing) text += ", ";
        text += name(*edge->target) + " " + show(edge->weight) + "/" + show(edge->previous_weight);
      }
      text += ") in(";
      for (const Edge* edge = node->incoming; edge != nullptr; edge = edge->next_incoming) {
        if (edge != node->incoming) text += ", ";
        text += name(*edge->source) + " " + show(edge->weight);
      }
      text += ")\n";
    }
  }
  return text;
}
