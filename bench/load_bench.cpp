// Loading a network file against building the same network and writing its
// text: a load should cost about what a build and a save do. The files are
// made in memory, as the program writes them: fully connected between
// neighbouring layers, weights and thresholds from a fixed sequence. Only
// the reading is timed; the copy of the text into the reader is not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "network/network.h"
#include "storage/network_file.h"
#include "text/text_reader.h"

namespace {

long long count_edges(const Network& network) {
  long long edges = 0;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) ++edges;
    }
  }
  return edges;
}

void build(Network& network, const std::vector<int>& nodes_per_layer) {
  create_layers(network, static_cast<int>(nodes_per_layer.size()));
  auto count = nodes_per_layer.begin();
  for (Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    append_nodes(network, layer, *count++, 0.0f, 0.0f);
  }
  std::uint32_t seed = 12345;
  const auto draw = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>(static_cast<int>(seed >> 8) % 1000001 - 500000) / 1000000.0f;
  };
  for (Layer* layer = network.first_layer; layer != nullptr && layer->next != nullptr;
       layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) {
      node->threshold = draw();
      connect_node_to_layer(network, node, layer->next, draw);
    }
  }
}

// Made once per shape and kept: the larger one takes a while to write.
const std::string& network_text(const std::vector<int>& nodes_per_layer) {
  static std::map<std::vector<int>, std::string> texts;
  auto found = texts.find(nodes_per_layer);
  if (found != texts.end()) return found->second;
  Network network;
  build(network, nodes_per_layer);
  const NetworkParameters parameters{static_cast<std::int16_t>(nodes_per_layer.size()), 0.01f, 0.0f, 0,
                                     0, 1.0f, 0.01f, 0.7f};
  return texts.emplace(nodes_per_layer, network_file_text(parameters, network)).first->second;
}

void BM_Load(benchmark::State& bench, std::vector<int> nodes_per_layer) {
  const std::string& text = network_text(nodes_per_layer);
  long long edges = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    TextReader reader{text, "bench.net"};
    bench.ResumeTiming();
    auto result = read_network(reader);
    if (auto* error = std::get_if<FileError>(&result)) {
      bench.SkipWithError(error->message().c_str());
      return;
    }
    edges = count_edges(std::get<LoadedNetwork>(result).network);
    bench.PauseTiming();
    result = FileError{};  // the network is dropped outside the timing
    bench.ResumeTiming();
  }
  bench.counters["edges"] = static_cast<double>(edges);
  bench.counters["file_bytes"] = static_cast<double>(text.size());
}

// The same network built in memory, as "b" with random weights builds it.
void BM_Build(benchmark::State& bench, std::vector<int> nodes_per_layer) {
  for (auto _ : bench) {
    Network network;
    build(network, nodes_per_layer);
    benchmark::DoNotOptimize(network.first_layer);
    bench.PauseTiming();
    network.clear();
    bench.ResumeTiming();
  }
}

// Writing the file's text of the built network, as "s" does before the
// text goes to the disk.
void BM_Write(benchmark::State& bench, std::vector<int> nodes_per_layer) {
  Network network;
  build(network, nodes_per_layer);
  const NetworkParameters parameters{static_cast<std::int16_t>(nodes_per_layer.size()), 0.01f, 0.0f, 0,
                                     0, 1.0f, 0.01f, 0.7f};
  for (auto _ : bench) benchmark::DoNotOptimize(network_file_text(parameters, network));
}

BENCHMARK_CAPTURE(BM_Load, net_784_4096_10, std::vector<int>{784, 4096, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, net_32767_10, std::vector<int>{32767, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, net_64_32_10, std::vector<int>{64, 32, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, net_784_4096_10, std::vector<int>{784, 4096, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Build, net_32767_10, std::vector<int>{32767, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(BM_Write, net_784_4096_10, std::vector<int>{784, 4096, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Write, net_32767_10, std::vector<int>{32767, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
