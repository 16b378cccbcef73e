/*
 * Builds seeded random networks and training sets for tests, and compares simulator states bit for
 * bit. build_network makes the layers and nodes, then the edges in one of three orders. It then
 * draws weights in edge creation order and node values layer by layer. All draws come from one
 * Draw, so the same seed and recipe repeat the same network. first_difference names the first
 * field where two states differ, or returns an empty string.
 */
#include "support/random_network.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <utility>

namespace {

class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  // Uniform within [low, high), from 24 random bits: the same on every library.
  float real(float low, float high) {
    // The top 24 bits over 2^24 give a value in [0, 1): an output of 0x80000000 gives 0.5, so
    // real(-1, 1) returns 0.
    const double unit = static_cast<double>(engine_() >> 8) / 16777216.0;
    return static_cast<float>(low + (double{high} - low) * unit);
  }
  // n must be positive; the result lies in [0, n).
  int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

std::vector<std::vector<Node*>> nodes_of(const Network& network) {
  std::vector<std::vector<Node*>> layers;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    auto& nodes = layers.emplace_back();
    for (Node* node = layer->first_node; node != nullptr; node = node->next) nodes.push_back(node);
  }
  return layers;
}

// Nine significant digits tell any two floats apart, and the hex shows their exact bits.
std::string bits(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (0x%08x)", double{value}, std::bit_cast<std::uint32_t>(value));
  return text;
}

}  // namespace

void build_network(Network& network, const NetworkRecipe& recipe, std::uint32_t seed) {
  Draw draw(seed);
  network.clear();
  create_layers(network, static_cast<int>(recipe.sizes.size()));
  Layer* layer = network.first_layer;
  for (int count : recipe.sizes) {
    // Nodes start with zeros; their values are drawn only after the edges' values.
    append_nodes(network, layer, count, 0.0f, 0.0f);
    layer = layer->next;
  }
  const auto layers = nodes_of(network);
  const float r = recipe.weight_range;
  std::vector<Edge*> edges;
  // The layers each layer is joined to: the next, or with skip every later one.
  const auto last_joined = [&](std::size_t l) { return recipe.skip ? layers.size() - 1 : l + 1; };
  // Ends made in a random order, some left out and some made twice.
  const auto make_shuffled = [&](std::vector<std::pair<Node*, Node*>> ends) {
    std::shuffle(ends.begin(), ends.end(), draw.engine());
    // At least one end stays: 6 ends with missing 2 keep 4, and parallel 3 then adds 3 copies
    // drawn from those 4, making 7 edges.
    const int keep = std::max(1, static_cast<int>(ends.size()) - recipe.missing);
    ends.resize(static_cast<std::size_t>(keep));
    for (int k = 0; k < recipe.parallel; ++k) ends.push_back(ends[static_cast<std::size_t>(draw.below(keep))]);
    // The second shuffle scatters the copies among the rest.
    std::shuffle(ends.begin(), ends.end(), draw.engine());
    for (auto [source, target] : ends) edges.push_back(create_edge(network, source, target));
  };
  std::vector<std::pair<Node*, Node*>> every_end;
  for (std::size_t l = 0; l + 1 < layers.size(); ++l) {
    // built joins each source to its targets in node order; loaded, below, takes the targets in
    // reverse.
    if (recipe.order == ListOrder::built) {
      for (Node* source : layers[l]) {
        for (std::size_t m = l + 1; m <= last_joined(l); ++m) {
          for (Node* target : layers[m]) edges.push_back(create_edge(network, source, target));
        }
      }
      continue;
    }
    if (recipe.order == ListOrder::loaded) {
      for (Node* source : layers[l]) {
        for (std::size_t m = l + 1; m <= last_joined(l); ++m) {
          for (auto target = layers[m].rbegin(); target != layers[m].rend(); ++target) {
            edges.push_back(create_edge(network, source, *target));
          }
        }
      }
      continue;
    }
    std::vector<std::pair<Node*, Node*>> ends;
    for (std::size_t m = l + 1; m <= last_joined(l); ++m) {
      for (Node* source : layers[l]) {
        for (Node* target : layers[m]) ends.emplace_back(source, target);
      }
    }
    // Without skip, each layer's ends are shuffled on their own; with skip, the ends of all layers
    // are gathered and shuffled once, so edges from different layers interleave.
    if (!recipe.skip) {
      make_shuffled(std::move(ends));
    } else {
      every_end.insert(every_end.end(), ends.begin(), ends.end());
    }
  }
  if (!every_end.empty()) make_shuffled(std::move(every_end));
  for (Edge* edge : edges) {
    // Weights are drawn in creation order, so the order chosen above also decides which weight
    // each edge gets.
    edge->weight = draw.real(-r, r);
    edge->previous_weight = edge->weight;
    if (!recipe.history) continue;
    // History offsets the previous weight by up to 5% of the range: with r at 1, a weight of 0.3
    // gives a previous_weight in (0.25, 0.35].
    edge->previous_weight = edge->weight - draw.real(-0.05f, 0.05f) * r;
    edge->change = draw.real(-0.05f, 0.05f);
    // previous_change is change scaled by a factor in [0.5, 1.5).
    edge->previous_change = edge->change * draw.real(0.5f, 1.5f);
  }
  for (const auto& nodes : layers) {
    for (Node* node : nodes) {
      node->threshold = draw.real(-r, r);
      node->activation = draw.real(0.0f, 1.0f);
      node->delta = draw.real(-1.0f, 1.0f);
    }
  }
}

TrainingSet random_set(int inputs, int outputs, int pairs, std::uint32_t seed) {
  Draw draw(seed);
  // Each pair draws its inputs, then its targets, from [-1, 2).
  TrainingSet set(static_cast<std::size_t>(pairs));
  for (TrainingPair& pair : set) {
    for (int i = 0; i < inputs; ++i) pair.inputs.push_back(draw.real(-1.0f, 2.0f));
    for (int k = 0; k < outputs; ++k) pair.targets.push_back(draw.real(-1.0f, 2.0f));
  }
  return set;
}

std::string first_difference(const SimulatorState& a, const SimulatorState& b) {
  // Comparing bits tells 0 from -0 and counts a NaN as equal to itself when its bits match.
  const auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
  // The names are made only for the field that differs: a fuzz target
  // compares every field after every run.
  const auto differ = [](const std::string& what, float x, float y) {
    return what + ": " + bits(x) + " against " + bits(y);
  };
  if (!same(a.learning.eta, b.learning.eta)) return differ("eta", a.learning.eta, b.learning.eta);
  if (!same(a.learning.alpha, b.learning.alpha)) return differ("alpha", a.learning.alpha, b.learning.alpha);
  const auto la = nodes_of(a.network);
  const auto lb = nodes_of(b.network);
  // Learning rates are compared first, then shapes, then each node's fields and its incoming edges
  // in list order; the first mismatch is returned.
  if (la.size() != lb.size()) return "layer count";
  for (std::size_t l = 0; l < la.size(); ++l) {
    if (la[l].size() != lb[l].size()) return "node count";
    for (std::size_t j = 0; j < la[l].size(); ++j) {
      const Node& x = *la[l][j];
      const Node& y = *lb[l][j];
      // Names are 1-based: the second node of the first layer is "node 1.2".
      const auto node = [&] { return "node " + std::to_string(l + 1) + "." + std::to_string(j + 1) + " "; };
      const std::pair<const char*, float Node::*> node_fields[] = {{"threshold", &Node::threshold},
                                                                   {"activation", &Node::activation},
                                                                   {"delta", &Node::delta},
                                                                   {"threshold_gradient", &Node::threshold_gradient}};
      for (const auto& [name, field] : node_fields) {
        if (!same(x.*field, y.*field)) return differ(node() + name, x.*field, y.*field);
      }
      const std::pair<const char*, float Edge::*> edge_fields[] = {{"weight", &Edge::weight},
                                                                   {"previous_weight", &Edge::previous_weight},
                                                                   {"change", &Edge::change},
                                                                   {"previous_change", &Edge::previous_change},
                                                                   {"gradient", &Edge::gradient}};
      const Edge* e = x.incoming;
      const Edge* f = y.incoming;
      // Walks both incoming lists together and stops at the end of the shorter one.
      for (int k = 0; e != nullptr && f != nullptr; ++k, e = e->next_incoming, f = f->next_incoming) {
        for (const auto& [name, field] : edge_fields) {
          if (!same(e->*field, f->*field)) {
            return differ(node() + "incoming edge " + std::to_string(k) + " " + name, e->*field, f->*field);
          }
        }
      }
      // Only one list ended, so the lists differ in length.
      if ((e == nullptr) != (f == nullptr)) return node() + "incoming list length";
    }
  }
  // An empty string means no field differed.
  return "";
}
