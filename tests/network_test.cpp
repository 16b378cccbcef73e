#include "network/network.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/network_builder.h"

namespace {

// Targets of a node's outgoing list, head first, as "layer.node".
std::vector<int> outgoing_targets(const Node& node) {
  std::vector<int> targets;
  for (const Edge* edge = node.outgoing; edge != nullptr; edge = edge->next_outgoing) {
    targets.push_back(edge->target->layer_number * 10 + edge->target->number);
  }
  return targets;
}

std::vector<int> incoming_sources(const Node& node) {
  std::vector<int> sources;
  for (const Edge* edge = node.incoming; edge != nullptr; edge = edge->next_incoming) {
    sources.push_back(edge->source->layer_number * 10 + edge->source->number);
  }
  return sources;
}

TEST(Network, CreateLayersLinksThemBothWaysAndZeroChangesNothing) {
  Network network;
  create_layers(network, 3);
  ASSERT_NE(network.first_layer, nullptr);
  const Layer* first = network.first_layer;
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(first->next->number, 2);
  EXPECT_EQ(first->next->previous, first);
  EXPECT_EQ(first->next->next->number, 3);
  EXPECT_EQ(first->next->next->next, nullptr);
  EXPECT_EQ(count_layers(network), 3);
  create_layers(network, 0);
  EXPECT_EQ(network.first_layer, first);
}

TEST(Network, AppendNodesNumbersOnFromTheNodesThere) {
  Network network;
  make_layers(network, {1, 3});
  Layer* second = network.first_layer->next;
  append_nodes(network, second, 2, 0.5f, 0.25f);
  EXPECT_EQ(count_nodes(second->first_node), 5);
  const Node& fourth = node_at(network, 2, 4);
  EXPECT_EQ(fourth.layer_number, 2);
  EXPECT_EQ(fourth.threshold, 0.5f);
  EXPECT_EQ(fourth.activation, 0.25f);
  EXPECT_EQ(node_at(network, 2, 3).next, &fourth);
  EXPECT_EQ(fourth.next->number, 5);
  append_nodes(network, second, -1, 0.0f, 0.0f);
  EXPECT_EQ(count_nodes(second->first_node), 5);
}

TEST(Network, ConnectingDrawsInTargetOrderAndListsRunNewestFirst) {
  Network network;
  make_layers(network, {2, 3});
  std::vector<float> draws{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  connect_fully(network, draws);
  const Node& x = node_at(network, 1, 1);
  EXPECT_EQ(outgoing_targets(x), (std::vector<int>{23, 22, 21}));
  EXPECT_EQ(x.outgoing->next_outgoing->next_outgoing->weight, 0.1f);  // first draw, to node 1
  EXPECT_EQ(x.outgoing->weight, 0.3f);
  EXPECT_EQ(x.outgoing->previous_weight, 0.3f);
  EXPECT_EQ(incoming_sources(node_at(network, 2, 1)), (std::vector<int>{12, 11}));
}

TEST(Network, FindNodeAnswersNullForWhatIsNotThere) {
  Network empty;
  EXPECT_EQ(find_node(empty, 1, 1), nullptr);
  EXPECT_EQ(count_input_nodes(empty), 0);
  EXPECT_EQ(count_output_nodes(empty), 0);
  EXPECT_EQ(last_layer(empty), nullptr);
  Network network;
  make_layers(network, {2, 1});
  EXPECT_EQ(find_node(network, 3, 1), nullptr);
  EXPECT_EQ(find_node(network, 2, 2), nullptr);
  EXPECT_EQ(find_node(network, 0, 1), nullptr);
  EXPECT_NE(find_node(network, 2, 1), nullptr);
  EXPECT_EQ(count_input_nodes(network), 2);
  EXPECT_EQ(count_output_nodes(network), 1);
}

TEST(Network, RemovalsTakeOnlyTheNewestOfParallelEdges) {
  Network network;
  make_layers(network, {1, 1});
  Node& a = node_at(network, 1, 1);
  Node& b = node_at(network, 2, 1);
  Edge* older = create_edge(network, &a, &b);
  Edge* newer = create_edge(network, &a, &b);
  remove_outgoing_to(&a, &b);
  EXPECT_EQ(a.outgoing, older);
  EXPECT_EQ(b.incoming, newer);  // the other list is not touched
  remove_incoming_from(&b, &a);
  EXPECT_EQ(b.incoming, older);
  remove_incoming_from(&b, &b);  // no such edge: nothing changes
  EXPECT_EQ(b.incoming, older);
}

TEST(Network, UnlinkingDoesNotReachEdgesFromTheLastOrIntoTheFirstLayer) {
  Network network;
  make_layers(network, {2, 2, 2});
  connect_fully(network, std::vector<float>(8, 0.5f));
  Node& hidden = node_at(network, 2, 2);
  Node& output = node_at(network, 3, 1);
  Node& input = node_at(network, 1, 1);
  create_edge(network, &output, &hidden);  // from the last layer
  create_edge(network, &hidden, &input);   // into the first layer
  unlink_edges_into(network, &hidden);
  unlink_edges_from(network, &hidden);
  EXPECT_EQ(outgoing_targets(node_at(network, 1, 1)), (std::vector<int>{21}));
  EXPECT_EQ(outgoing_targets(node_at(network, 1, 2)), (std::vector<int>{21}));
  EXPECT_EQ(incoming_sources(output), (std::vector<int>{21}));
  EXPECT_EQ(outgoing_targets(output), (std::vector<int>{22}));  // still reaches the node
  EXPECT_EQ(incoming_sources(input), (std::vector<int>{22}));
}

}  // namespace
