/*
 * Tests the network file format: network_file_text writes a Network and its NetworkParameters as
 * text, read_network reads that text back through a TextReader, and replace_file puts text on
 * disk. The helpers build networks with make_layers and connect_fully, and rewritten loads text
 * and saves it again, so each round trip can be compared byte for byte. Loading pushes each edge
 * onto the front of its node's lists, so one round trip reverses every node's edges and a second
 * restores them. Refused input yields a FileError naming the file, the line, what was expected and
 * what was found. The replace_file tests check permissions, symbolic links, refusals and a failed
 * write.
 */
#include "storage/network_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/network_builder.h"
#include "support/size_limit.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A 2-2-1 network built with random weights, trained and saved: each node's
// edges stand in the order its outgoing list holds them, newest first.
constexpr std::string_view kWorkedExample =
    "3 0.250000 0.900000 500 1 1.000000 0.010000 0.700000\n"
    "2\n"
    "1  1    0.000000    0.000000\n"
    "1  2    1.000000    0.000000\n"
    "2\n"
    "2  1    0.731059   -1.250000\n"
    "2  2    0.268941    0.500000\n"
    "1\n"
    "3  1    0.622459    0.125000\n"
    "1  1  0.512300  2  2\n"
    "1  1  -0.871200  1  2\n"
    "1  2  1.750000  2  2\n"
    "1  2  -0.042100  1  2\n"
    "2  1  2.300000  1  3\n"
    "2  2  -1.000000  1  3\n";

// The same network as it is saved after loading that file: every node's
// edges in the opposite order.
constexpr std::string_view kWorkedExampleReversed =
    "3 0.250000 0.900000 500 1 1.000000 0.010000 0.700000\n"
    "2\n"
    "1  1    0.000000    0.000000\n"
    "1  2    1.000000    0.000000\n"
    "2\n"
    "2  1    0.731059   -1.250000\n"
    "2  2    0.268941    0.500000\n"
    "1\n"
    "3  1    0.622459    0.125000\n"
    "1  1  -0.871200  1  2\n"
    "1  1  0.512300  2  2\n"
    "1  2  -0.042100  1  2\n"
    "1  2  1.750000  2  2\n"
    "2  1  2.300000  1  3\n"
    "2  2  -1.000000  1  3\n";

// The header of kWorkedExample, in the order the header line writes it; the fourth value is the
// epochs run, which the load test reads back as epochs_run.
constexpr NetworkParameters kWorkedParameters{3, 0.25f, 0.9f, 500, 1, 1.0f, 0.01f, 0.7f};

// Builds the network that kWorkedExample describes, so that writing it must give those exact
// bytes; node 1.1 and every delta keep the values the build gives them.
void make_worked_example(Network& network) {
  // Edge lines read source layer, source node, weight, target node, target layer, so "1 1 0.5123 2
  // 2" is the edge from 1.1 to 2.2.
  make_layers(network, {2, 2, 1});
  // In the order the build draws them: source nodes in order, targets in order.
  connect_fully(network, {-0.8712f, 0.5123f, -0.0421f, 1.75f, 2.3f, -1.0f});
  // Node lines read layer, node, activation, threshold; these values fill the numbers after the
  // first two fields of each node line.
  node_at(network, 1, 2).activation = 1.0f;
  node_at(network, 2, 1).activation = 0.731059f;
  node_at(network, 2, 1).threshold = -1.25f;
  node_at(network, 2, 2).activation = 0.268941f;
  node_at(network, 2, 2).threshold = 0.5f;
  node_at(network, 3, 1).activation = 0.622459f;
  node_at(network, 3, 1).threshold = 0.125f;
}

// Every refusal from this reader carries the name "test.net", which the malformed-file test
// checks.
std::variant<LoadedNetwork, FileError> read_text(std::string_view text) {
  TextReader reader{std::string{text}, "test.net"};
  return read_network(reader);
}

// Loads the text, which must be a network file, and writes it out again.
std::string rewritten(std::string_view text) {
  auto result = read_text(text);
  // A refusal records a test failure that says where and why, then returns an empty string so the
  // caller's comparison fails too, instead of std::get throwing.
  if (auto* error = std::get_if<FileError>(&result)) {
    ADD_FAILURE() << "refused at line " << error->line << ": expected " << error->expected
                  << ", found " << error->found;
    return "";
  }
  const LoadedNetwork& loaded = std::get<LoadedNetwork>(result);
  // The parameters read from the header are written back, so the header takes part in the round
  // trip as well.
  return network_file_text(loaded.parameters, loaded.network);
}

// A network file as the program writes it: fully connected between
// neighbouring layers, weights and thresholds from a fixed sequence within
// [-0.5, 0.5]. A 64-32-10 network makes a file of about 60,000 bytes.
std::string random_network_text(std::initializer_list<int> nodes_per_layer) {
  Network network;
  make_layers(network, nodes_per_layer);
  // The seed is fixed, so equal layer sizes always give equal text and a test can save the same
  // file twice.
  std::uint32_t state = 12345;
  auto draw = [&state] {
    // Unsigned 32-bit arithmetic wraps modulo 2^32.
    state = state * 1103515245u + 12345u;
    // Shifting by 8 leaves at most 24 bits, so the int is never negative; for example 1500000 %
    // 1000001 = 499999, minus 500000 is -1, giving -0.000001.
    return static_cast<float>(static_cast<int>(state >> 8) % 1000001 - 500000) / 1000000.0f;
  };
  std::vector<float> weights;
  int edges = 0;
  // One weight for each pair of nodes in neighbouring layers: 64-32-10 needs 64*32 + 32*10 = 2368.
  for (auto it = nodes_per_layer.begin(); it + 1 < nodes_per_layer.end(); ++it) edges += *it * *(it + 1);
  for (int i = 0; i < edges; ++i) weights.push_back(draw());
  connect_fully(network, weights);
  // Thresholds are drawn only after every weight, layer by layer, so each value's place in the
  // sequence is fixed.
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (Node* node = layer->first_node; node != nullptr; node = node->next) node->threshold = draw();
  }
  // The layer count comes from the list size; the other fields are constants, so the header is
  // known in advance.
  const NetworkParameters parameters{static_cast<std::int16_t>(nodes_per_layer.size()), 0.01f, 0.0f, 0, 0,
                                     1.0f, 0.01f, 0.7f};
  return network_file_text(parameters, network);
}

// Puts a CR before every LF and adds no line, so a refusal must report the same line number as in
// the LF text.
std::string with_crlf(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

// A refused input, and the line, expected and found fields its FileError must carry.
struct Malformed {
  const char* name;
  std::string text;
  int line;
  std::string expected;
  std::string found;
};

TEST(NetworkFile, WritesTheWorkedExampleByteForByte) {
  Network network;
  make_worked_example(network);
  EXPECT_EQ(network_file_text(kWorkedParameters, network), kWorkedExample);
}

// Covers the rounding rules: the float nearest -123.4567891 prints as -123.456787, a weight of
// -0.0000004 keeps its sign as -0.000000, a threshold of 1e-7 prints as 0.000000, and a negative
// epoch count is written as it is.
TEST(NetworkFile, WritesRealsToSixDecimalsAndTinyWeightsAsZero) {
  Network network;
  make_layers(network, {1, 1});
  connect_fully(network, {-0.0000004f});
  node_at(network, 1, 1).activation = -123.4567891f;
  node_at(network, 2, 1).threshold = 1e-7f;
  EXPECT_EQ(network_file_text({2, -0.5f, 0.0f, -3, 0, 2.5f, 0.0f, 1e6f}, network),
            "2 -0.500000 0.000000 -3 0 2.500000 0.000000 1000000.000000\n"
            "1\n"
            "1  1  -123.456787    0.000000\n"
            "1\n"
            "2  1    0.000000    0.000000\n"
            "1  1  -0.000000  1  2\n");
}

// Reading the worked example must give the header values exactly, and each node's edge list in the
// reverse of the file's order.
TEST(NetworkFile, WorkedExampleLoadsWithEachNodesEdgesReversed) {
  auto result = read_text(kWorkedExample);
  ASSERT_TRUE(std::holds_alternative<LoadedNetwork>(result));
  const LoadedNetwork& loaded = std::get<LoadedNetwork>(result);
  const NetworkParameters& p = loaded.parameters;
  EXPECT_EQ(p.layer_count, 3);
  EXPECT_EQ(p.eta, 0.25f);
  EXPECT_EQ(p.alpha, 0.9f);
  EXPECT_EQ(p.epochs_run, 500);
  EXPECT_EQ(p.symmetric, 1);
  EXPECT_EQ(p.amplitude, 1.0f);
  EXPECT_EQ(p.eta_increase_rate, 0.01f);
  EXPECT_EQ(p.eta_bound, 0.7f);

  const Network& network = loaded.network;
  EXPECT_EQ(count_layers(network), 3);
  EXPECT_EQ(node_at(network, 2, 1).activation, 0.731059f);
  EXPECT_EQ(node_at(network, 2, 1).threshold, -1.25f);
  // The file's first line for node 1.1 names target 2.2, so that edge is
  // pushed first and ends up last.
  const Edge* first = node_at(network, 1, 1).outgoing;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->target, &node_at(network, 2, 1));
  EXPECT_EQ(first->weight, -0.8712f);
  ASSERT_NE(first->next_outgoing, nullptr);
  EXPECT_EQ(first->next_outgoing->target, &node_at(network, 2, 2));
  EXPECT_EQ(first->next_outgoing->next_outgoing, nullptr);
  // 2.2's edge into 3.1 is read after 2.1's, so it heads 3.1's incoming list.
  const Edge* into_output = node_at(network, 3, 1).incoming;
  EXPECT_EQ(into_output->source, &node_at(network, 2, 2));
  EXPECT_EQ(into_output->next_incoming->source, &node_at(network, 2, 1));
  // What the file does not hold comes back as zero.
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      EXPECT_EQ(node->delta, 0.0f);
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        EXPECT_EQ(edge->previous_weight, 0.0f);
        EXPECT_EQ(edge->change, 0.0f);
      }
    }
  }
}

TEST(NetworkFile, SavingALoadedFileReversesEdgesAndSavingAgainRestoresThem) {
  // kWorkedExample's lines list each node's edges newest first, so a save after a load reverses
  // them; saving once more puts them back.
  EXPECT_EQ(rewritten(kWorkedExample), kWorkedExampleReversed);
  EXPECT_EQ(rewritten(kWorkedExampleReversed), kWorkedExample);
}

// Both files and the 64-32-10 network are each rewritten twice, because the first rewrite reverses
// every node's edges.
TEST(NetworkFile, NetworksWrittenByTheProgramReadBackToTheSameBytes) {
  for (const char* path : {BPNET_TEST_DATA_DIR "/net-2-2-1.net", BPNET_EXAMPLES_DIR "/xor.net"}) {
    SCOPED_TRACE(path);
    const std::string original = read_file(path);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(rewritten(rewritten(original)), original);
  }
  const std::string digits_sized = random_network_text({64, 32, 10});
  EXPECT_EQ(rewritten(rewritten(digits_sized)), digits_sized);
}

// A weight or parameter that overflowed or became NaN (typed, read, or
// reached by training that diverged) is written as printf writes it; the
// file must load again, and the finite values in it exactly as written.
TEST(NetworkFile, ValuesThatAreNotFiniteAreSavedAndLoadedBack) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* text;
    float value;
  };
  // Negating a quiet NaN sets its sign bit, so "-nan" checks that the sign survives the save and
  // the load.
  const Case cases[] = {{"inf", inf}, {"-inf", -inf}, {"nan", nan}, {"-nan", -nan}};
  const fs::path path = fresh_folder() / "net1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Network network;
    make_layers(network, {1, 2});
    connect_fully(network, {c.value, -0.125f});
    node_at(network, 1, 1).activation = c.value;
    node_at(network, 1, 1).threshold = 0.375f;
    node_at(network, 2, 1).threshold = c.value;
    node_at(network, 2, 1).activation = -1.5f;
    const NetworkParameters parameters{2, c.value, c.value, 7, 1, c.value, c.value, c.value};
    const std::string text = network_file_text(parameters, network);
    // The first weight is the edge from 1.1 to node 1 of layer 2, so its line must end with
    // printf's spelling followed by "  1  2".
    EXPECT_NE(text.find(std::string{"  "} + c.text + "  1  2\n"), std::string::npos) << text;
    // replace_file returns an empty optional on success, so any SaveError stops this case.
    ASSERT_FALSE(replace_file(path.string(), text));

    std::optional<TextReader> file = TextReader::open(path.string());
    ASSERT_TRUE(file);
    auto result = read_network(*file);
    ASSERT_TRUE(std::holds_alternative<LoadedNetwork>(result)) << std::get<FileError>(result).message();
    const LoadedNetwork& loaded = std::get<LoadedNetwork>(result);
    // A NaN never equals itself, so NaN cases match on isnan and the sign bit instead.
    const auto same = [&c](float value) {
      if (std::isnan(c.value)) return std::isnan(value) && std::signbit(value) == std::signbit(c.value);
      return value == c.value;
    };
    const NetworkParameters& p = loaded.parameters;
    EXPECT_TRUE(same(p.eta) && same(p.alpha) && same(p.amplitude) && same(p.eta_increase_rate) &&
                same(p.eta_bound));
    EXPECT_EQ(p.epochs_run, 7);
    EXPECT_TRUE(same(node_at(loaded.network, 1, 1).activation));
    EXPECT_TRUE(same(node_at(loaded.network, 2, 1).threshold));
    EXPECT_EQ(node_at(loaded.network, 1, 1).threshold, 0.375f);
    EXPECT_EQ(node_at(loaded.network, 2, 1).activation, -1.5f);
    // Node 2.1's only incoming edge is the one from 1.1 that carries the non-finite weight.
    const Edge* to_first = node_at(loaded.network, 2, 1).incoming;
    ASSERT_NE(to_first, nullptr);
    EXPECT_TRUE(same(to_first->weight));
    EXPECT_EQ(node_at(loaded.network, 2, 2).incoming->weight, -0.125f);
    // Saved again, each node's edges come back in the other order.
    EXPECT_EQ(rewritten(rewritten(text)), text);
  }
}

// "m" takes any amplitude but 0, and the reader refuses one that reads as 0:
// one too small for six decimals is written in full, and loads again as it
// was. Every other amplitude keeps the six decimals.
TEST(NetworkFile, AnAmplitudeTooSmallForSixDecimalsIsSavedSoThatItLoads) {
  // For each amplitude, the exact text the header must hold in fifth place.
  struct Case {
    float amplitude;
    const char* written;
  };
  const Case cases[] = {{1e-7f, "1.00000001e-07"},
                        {-4.9e-7f, "-4.89999991e-07"},
                        {1e-45f, "1.40129846e-45"},  // the smallest float above 0
                        {5e-7f, "4.99999999e-07"},   // just below 0.0000005
                        {6e-7f, "0.000001"},
                        {-0.25f, "-0.250000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Network network;
    make_layers(network, {1, 1});
    connect_fully(network, {0.5f});
    const NetworkParameters parameters{2, 0.01f, 0.0f, 0, 0, c.amplitude, 0.01f, 0.7f};
    const std::string text = network_file_text(parameters, network);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              std::string{"2 0.010000 0.000000 0 0 "} + c.written + " 0.010000 0.700000");
    auto result = read_text(text);
    ASSERT_TRUE(std::holds_alternative<LoadedNetwork>(result)) << std::get<FileError>(result).message();
    // Only the values written with an exponent load back exactly; 6e-7, written as 0.000001, loads
    // as the rounded value.
    if (std::string_view{c.written}.find('e') != std::string_view::npos) {
      EXPECT_EQ(std::get<LoadedNetwork>(result).parameters.amplitude, c.amplitude);
    }
    // A single rewrite is enough here: with one edge, reversing each node's list changes nothing.
    EXPECT_EQ(rewritten(text), text);
  }
}

// The widest layer a count can give: every edge line names one of its 32767
// nodes, and each must still find its own.
TEST(NetworkFile, AWideNetworkReadsBackToTheSameBytes) {
  // 32767 is the highest count the reader accepts, so this is the widest input layer; each of its
  // nodes has ten outgoing edges.
  const std::string wide = random_network_text({32767, 10});
  const std::string once = rewritten(wide);
  // Every input node has ten edges, so one rewrite must change the text.
  EXPECT_NE(once, wide);  // each node's edges reversed
  // Comparing with == keeps a failure from printing both strings, each several megabytes long.
  EXPECT_TRUE(rewritten(once) == wide) << "reading the wide network back changed it";
}

// Node lines may number the nodes as they like. An edge line names the first
// node of its layer's list that has the number, whatever its position.
TEST(NetworkFile, EdgesNameTheFirstNodeWithTheNumberWhateverTheNumbering) {
  const std::string layers =
      "2 0.01 0 0 0 1 0.01 0.7\n"
      "3\n1 2 0 0\n1 2 0 0\n1 -7 0 0\n"
      "4\n2 1 0 0\n2 1 0 0\n5 9 0 0\n2 0 0 0\n";  // ten lines
  auto result = read_text(layers +
                          "1 2 0.5 1 2\n"
                          "1 -7 0.25 9 2\n"
                          "1 2 0.125 0 2\n");
  ASSERT_TRUE(std::holds_alternative<LoadedNetwork>(result));
  const Network& network = std::get<LoadedNetwork>(result).network;
  std::vector<Node*> first;
  std::vector<Node*> second;
  for (Node* node = network.first_layer->first_node; node != nullptr; node = node->next) first.push_back(node);
  for (Node* node = network.first_layer->next->first_node; node != nullptr; node = node->next) {
    second.push_back(node);
  }
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 4u);
  // Both "2" edges start at first[0]; the one to node 0 was read last, so it heads the list.
  const Edge* edge = first[0]->outgoing;
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->target, second[3]);  // node 0
  EXPECT_EQ(edge->weight, 0.125f);
  ASSERT_NE(edge->next_outgoing, nullptr);
  EXPECT_EQ(edge->next_outgoing->target, second[0]);  // the first of the two numbered 1
  EXPECT_EQ(edge->next_outgoing->weight, 0.5f);
  EXPECT_EQ(edge->next_outgoing->next_outgoing, nullptr);
  EXPECT_EQ(first[1]->outgoing, nullptr);  // the second node numbered 2 has none
  ASSERT_NE(first[2]->outgoing, nullptr);
  EXPECT_EQ(first[2]->outgoing->target, second[2]);  // node 9, whose line says layer 5
  // second[1] has the same number as second[0], which comes first, so no edge reaches it.
  EXPECT_EQ(second[1]->incoming, nullptr);

  // A position in the list is not a number: layer 1 has a third node, but
  // none numbered 1 or 3; layer 2 has no node 2.
  const Malformed refused[] = {
      {"node 1 of layer 1", layers + "1 1 0.5 1 2\n", 11, "an edge from a node that exists",
       "node 1 of layer 1"},
      {"node 3 of layer 1", layers + "1 3 0.5 1 2\n", 11, "an edge from a node that exists",
       "node 3 of layer 1"},
      {"node 2 of layer 2", layers + "1 2 0.5 2 2\n", 11, "an edge to a node that exists",
       "node 2 of layer 2"},
      {"node 9 of layer 5", layers + "1 2 0.5 9 5\n", 11, "an edge to a node that exists",
       "node 9 of layer 5"},
      {"node 0 of layer 0", layers + "0 0 0.5 1 2\n", 11, "an edge from a node that exists",
       "node 0 of layer 0"},
  };
  for (const Malformed& c : refused) {
    SCOPED_TRACE(c.name);
    auto refusal = read_text(c.text);
    ASSERT_TRUE(std::holds_alternative<FileError>(refusal));
    const FileError& error = std::get<FileError>(refusal);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.expected, c.expected);
    EXPECT_EQ(error.found, c.found);
  }
}

// A node line may give its node another layer's number. Edges find their
// target in the layer that holds it, and a save names that layer, so the
// saved file loads again and its edges reach the same nodes.
TEST(NetworkFile, AnEdgeIsSavedWithTheLayerThatHoldsItsTarget) {
  // Nodes 9 and 2 give line numbers 5 and 1, which differ from the layers that hold them, 2 and 3.
  const std::string file =
      "3 0.01 0 0 0 1 0.01 0.7\n"
      "1\n1 1 0 0\n"
      "1\n5 9 0 0\n"  // node 9 of layer 2 says layer 5
      "1\n1 2 0 0\n"  // node 2 of layer 3 says layer 1
      "1 1 0.5 9 2\n"
      "2 9 0.25 2 3\n";
  const std::string header = "3 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n";
  const std::string nodes =
      "1\n1  1    0.000000    0.000000\n"
      "1\n5  9    0.000000    0.000000\n"
      "1\n1  2    0.000000    0.000000\n";
  const std::string saved = rewritten(file);
  // Node lines keep the layer number they were given, while edge lines name layers 2 and 3, which
  // hold those nodes.
  EXPECT_EQ(saved, header + nodes + "1  1  0.500000  9  2\n2  9  0.250000  2  3\n");
  EXPECT_EQ(rewritten(saved), saved);
}

// The edit menu's "r" leaves the older of two parallel edges into the node
// it takes out in the source's outgoing list. No node line names that node
// any more: written out, the edge would make the file unreadable, or attach
// to a node added later under the same number.
TEST(NetworkFile, EdgesIntoANodeTakenOutOfItsLayerAreNotWritten) {
  Network network;
  make_layers(network, {2, 2, 1});
  // Weights are drawn in order: 1.1 to 2.1 and 2.2, then 1.2 to 2.1 and 2.2, then 2.1 and 2.2 to
  // 3.1.
  connect_fully(network, {0.5f, -0.25f, 1.5f, 0.75f, 2.0f, -1.0f});
  Node& removed = node_at(network, 2, 2);
  // A second edge from 1.1 into 2.2 makes the pair of parallel edges that the unlinking leaves
  // half behind.
  create_edge(network, &node_at(network, 1, 1), &removed)->weight = 0.125f;
  unlink_edges_into(network, &removed);
  unlink_edges_from(network, &removed);
  // 2.2 is the last node of layer 2, so ending the list at 2.1 takes it out of its layer.
  node_at(network, 2, 1).next = nullptr;
  // The leftover edge still heads 1.1's list, so the save has to skip it itself.
  ASSERT_EQ(node_at(network, 1, 1).outgoing->target, &removed);  // the stray edge

  const NetworkParameters parameters{3, 0.01f, 0.0f, 0, 0, 1.0f, 0.01f, 0.7f};
  const std::string header = "3 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n";
  const std::string edges =
      "1  1  0.500000  1  2\n"
      "1  2  1.500000  1  2\n"
      "2  1  2.000000  1  3\n";
  const std::string output_layer = "1\n3  1    0.000000    0.000000\n";
  const std::string input_layer = "2\n1  1    0.000000    0.000000\n1  2    0.000000    0.000000\n";
  const std::string saved = network_file_text(parameters, network);
  // Only three edges remain: 1.1 to 2.1, 1.2 to 2.1 and 2.1 to 3.1; all of 2.2's edges and the
  // stray one are gone.
  EXPECT_EQ(saved, header + input_layer + "1\n2  1    0.000000    0.000000\n" + output_layer + edges);
  EXPECT_EQ(rewritten(saved), saved);

  // A node added in its place is a new node, with no edge into it.
  append_nodes(network, network.first_layer->next, 1, 0.0f, 0.0f);
  const std::string with_new_node = network_file_text(parameters, network);
  EXPECT_EQ(with_new_node, header + input_layer +
                               "2\n2  1    0.000000    0.000000\n2  2    0.000000    0.000000\n" +
                               output_layer + edges);
  EXPECT_EQ(rewritten(with_new_node), with_new_node);
}

// A hand-written input and the exact text that a save must write after it loads.
struct Variant {
  const char* name;
  std::string text;
  std::string_view saved;  // what saving the loaded network writes
};

// Every variant of the worked example must save as kWorkedExampleReversed, which shows it loaded
// the same values. Together they show fields read as tokens across line ends, the rest of a line
// skipped after a record's last field, nothing read after Ctrl-Z, and non-finite words in any
// case.
TEST(NetworkFile, HandWrittenVariantsLoad) {
  const std::string worked{kWorkedExample};
  const Variant variants[] = {
      {"CR LF line ends", with_crlf(worked), kWorkedExampleReversed},
      {"CR LF and a Ctrl-Z mark, the rest ignored", with_crlf(worked) + "\x1a"
                                                                        "3 1 junk\r\n",
       kWorkedExampleReversed},
      {"no line end after the last line", worked.substr(0, worked.size() - 1), kWorkedExampleReversed},
      {"trailing blank lines", worked + "\n\n   \n\t\n", kWorkedExampleReversed},
      {"blanks and tabs anywhere between fields",
       "  3\t0.25   0.9 500\t\t1 1 0.01 0.7\n"
       "\t2\n1\t1\t0\t0\n 1 2   1  0\n"
       "2\n2 1 0.731059 -1.25\n2 2 0.268941 0.5\n"
       "1\n3 1 0.622459 0.125\n"
       "\n1 1 0.5123 2 2\n\t1\t1\t-0.8712\t1\t2\n1 2 1.75 2 2\n1 2 -0.0421 1 2\n"
       "2 1 2.3 1 3\n  2   2   -1   1   3  \n",
       kWorkedExampleReversed},
      {"fields spread over lines",
       "3\n0.25\n0.9 500\n1\n1 0.01 0.7\n"
       "2\n1\n1\n0\n0\n1 2\n1 0\n"
       "2\n2 1 0.731059\n-1.25\n2 2 0.268941 0.5\n"
       "1\n3 1 0.622459 0.125\n"
       "1 1\n0.5123\n2\n2\n1 1 -0.8712 1 2\n1 2 1.75 2 2\n1 2 -0.0421 1 2\n"
       "2 1 2.3 1 3\n2 2 -1 1\n3\n",
       kWorkedExampleReversed},
      {"a comment after the last field of every kind of line",
       "3 0.25 0.9 500 1 1 0.01 0.7 layers eta alpha epochs symmetry M rate bound\n"
       "2 input nodes\n1 1 0 0 first input\n1 2 1 0 second input\n"
       "2 hidden nodes, and a comment longer than the eighty characters of a line buffer ......\n"
       "2 1 0.731059 -1.25 ; hidden\n2 2 0.268941 0.5 3 4 5\n"
       "1\n3 1 0.622459 0.125 output\n"
       "1 1 0.5123 2 2 from 1.1 to 2.2\n1 1 -0.8712 1 2 2\n1 2 1.75 2 2\n1 2 -0.0421 1 2\n"
       "2 1 2.3 1 3\n2 2 -1 1 3 last edge",
       kWorkedExampleReversed},
      {"other spellings of numbers",
       "+3 2.5e-1 .9 +500 1 1. 1E-2 7e-1\n"
       "2\n1 1 0e5 0.0\n1 2 1e0 0\n"
       "2\n2 1 0.731059 -125e-2\n2 2 0.268941 +.5\n"
       "1\n3 1 0.622459 0.125\n"
       "1 1 5.123e-1 2 2\n1 1 -0.8712 1 2\n1 2 1.75 2 2\n1 2 -0.0421 1 2\n"
       "2 1 2.3 1 3\n2 2 -1 1 3\n",
       kWorkedExampleReversed},
      {"values that are not finite, in any case",
       "1 inf -INF 0 0 NaN +Inf -nan\n1\n1 1 -inf nan\n",
       "1 inf -inf 0 0 nan inf -nan\n1\n1  1        -inf         nan\n"},
      {"symmetric 2 is kept",
       "1 0.01 0 0 2 1 0.01 0.7\n1\n1 1 0 0\n",
       "1 0.010000 0.000000 0 2 1.000000 0.010000 0.700000\n1\n1  1    0.000000    0.000000\n"},
      {"an empty layer",
       "3 0.01 0 0 0 1 0.01 0.7\n2\n1 1 0 0\n1 2 0 0\n0\n1\n3 1 0 0\n1 1 0.5 1 3\n",
       "3 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n"
       "2\n1  1    0.000000    0.000000\n1  2    0.000000    0.000000\n0\n"
       "1\n3  1    0.000000    0.000000\n1  1  0.500000  1  3\n"},
      {"edges backwards and inside a layer are kept, edges from the last layer lost",
       "3 0.01 0 0 0 1 0.01 0.7\n1\n1 1 0 0\n1\n2 1 0 0\n1\n3 1 0 0\n"
       "1 1 0.5 1 2\n2 1 0.25 1 1\n2 1 -0.75 1 2\n3 1 1.5 1 1\n",
       "3 0.010000 0.000000 0 0 1.000000 0.010000 0.700000\n"
       "1\n1  1    0.000000    0.000000\n1\n2  1    0.000000    0.000000\n"
       "1\n3  1    0.000000    0.000000\n"
       "1  1  0.500000  1  2\n2  1  -0.750000  1  2\n2  1  0.250000  1  1\n"},
  };
  // Each variant is compared after a single rewrite, so its edges come out reversed compared with
  // the worked example's own lines.
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    EXPECT_EQ(rewritten(variant.text), variant.saved);
  }
}

TEST(NetworkFile, MalformedFilesAreRefusedNamingTheLineAndWhatWasExpected) {
  const std::string header = "2 0.25 0.9 500 1 1 0.01 0.7\n";
  const std::string layers = header + "1\n1 1 0 0\n1\n2 1 0 0\n";  // five lines
  const Malformed cases[] = {
      {"empty", "", 1, "a layer count", "the end of the file"},
      {"only blank lines", " \n\n\t\n", 4, "a layer count", "the end of the file"},
      {"text for the layer count", "two 0.25 0.9 500 1 1 0.01 0.7\n", 1, "a layer count", "\"two\""},
      {"no layer, more lines", "0 0.25 0.9 500 1 1 0.01 0.7\n1\n1 1 0 0\n", 1,
       "a layer count from 1 to 32767", "0"},
      {"a negative layer count", "-1 0.25 0.9 500 1 1 0.01 0.7\n", 1,
       "a layer count from 1 to 32767", "-1"},
      {"a layer count beyond 16 bits", "40000 0.25 0.9 500 1 1 0.01 0.7\n", 1,
       "a layer count from 1 to 32767", "40000"},
      {"a layer count beyond any integer", "99999999999999999999999 0.25\n", 1,
       "a layer count from 1 to 32767", "a number far beyond that range"},
      {"a truncated header", "2 0.25 0.9\n", 2, "the number of epochs run", "the end of the file"},
      {"text in the header", "2 0.25 x 500 1 1 0.01 0.7\n", 1, "the momentum factor alpha", "\"x\""},
      {"epochs beyond 16 bits", "2 0.25 0.9 70000 1 1 0.01 0.7\n", 1,
       "the number of epochs run from -32768 to 32767", "70000"},
      {"an amplitude of 0", "2 0.25 0.9 500 1 0 0.01 0.7\n", 1, "the amplitude M other than 0", "0"},
      {"an amplitude of -0", "2 0.25 0.9 500 1 -0.000000 0.01 0.7\n", 1, "the amplitude M other than 0",
       "-0"},
      {"an amplitude of 0e5 on its own line", "2 0.25 0.9 500 1\n0e5\n0.01 0.7\n", 2,
       "the amplitude M other than 0", "0"},
      {"an amplitude too small for a float", "2 0.25 0.9 500 1 1e-50 0.01 0.7\n", 1,
       "the amplitude M other than 0", "0"},
      {"a negative node count", header + "-2\n", 2, "the node count of layer 1 from 0 to 32767", "-2"},
      {"a missing layer section", header + "1\n1 1 0 0\n", 4, "the node count of layer 2",
       "the end of the file"},
      {"a missing node line", header + "2\n1 1 0 0\n", 4, "the layer number of node 2 of layer 1",
       "the end of the file"},
      {"text in a node line", header + "1\n1 1 zero 0\n", 3, "the activation of node 1 of layer 1",
       "\"zero\""},
      {"a node number beyond 16 bits", header + "1\n1 32768 0 0\n", 3,
       "the number of node 1 of layer 1 from -32768 to 32767", "32768"},
      {"an edge to a node that does not exist", layers + "1 1 0.5 2 2\n", 6,
       "an edge to a node that exists", "node 2 of layer 2"},
      {"an edge from a layer that does not exist", layers + "3 1 0.5 1 2\n", 6,
       "an edge from a node that exists", "node 1 of layer 3"},
      {"a truncated edge line", layers + "1 1 0.5 1\n", 7, "an edge's target layer", "the end of the file"},
      {"text after the edges", layers + "1 1 0.5 1 2\nend\n", 7, "an edge's source layer", "\"end\""},
      {"a comment on a line of its own", layers + "# edges\n1 1 0.5 1 2\n", 6, "an edge's source layer",
       "\"#\""},
      {"a weight that is a word", layers + "1 1 x 1 2\n", 6, "an edge's weight", "\"x\""},
      {"a word that starts like inf", layers + "1 1 infinity 1 2\n", 6, "an edge's weight",
       "\"infinity\""},
      {"a word that starts like nan", layers + "1 1 -nanny 1 2\n", 6, "an edge's weight", "\"-nanny\""},
      {"inf for an integer", header + "inf\n", 2, "the node count of layer 1", "\"inf\""},
      {"CR LF line ends count lines the same", with_crlf(layers + "1 1 0.5 2 2\n"), 6,
       "an edge to a node that exists", "node 2 of layer 2"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_text(c.text);
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    const FileError& error = std::get<FileError>(result);
    // The name given to the TextReader is the file that every refusal reports.
    EXPECT_EQ(error.file, "test.net");
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.expected, c.expected);
    EXPECT_EQ(error.found, c.found);
  }
}

// After a first save the file must have the default mode; a later save must keep a mode set in
// between, and leave no other file in the folder.
TEST(ReplaceFile, WritesTheTextAndKeepsAnExistingFilesPermissions) {
  const fs::path folder = fresh_folder();
  const fs::path path = folder / "net1";
  ASSERT_FALSE(replace_file(path.string(), "first\n"));
  EXPECT_EQ(read_file(path), "first\n");
  // umask can be read only by setting it, so it is set to 0 and put back at once; a new file gets
  // 0666 without the masked bits.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0666 & ~mask));

  fs::permissions(path, static_cast<fs::perms>(0640));
  ASSERT_FALSE(replace_file(path.string(), "second\n"));
  EXPECT_EQ(read_file(path), "second\n");
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
}

// Saving through a link writes to the file it points at, keeps the link, and leaves nothing else
// in the target's folder.
TEST(ReplaceFile, ASymbolicLinkStaysAndItsTargetGetsTheText) {
  const fs::path folder = fresh_folder();
  fs::create_directory(folder / "real");
  write_file(folder / "real" / "net1", "old\n");
  fs::create_symlink(fs::path{"real"} / "net1", folder / "link");
  ASSERT_FALSE(replace_file((folder / "link").string(), "new\n"));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(read_file(folder / "real" / "net1"), "new\n");
  EXPECT_EQ(files_in(folder / "real"), std::set<std::string>{"net1"});
}

// A link to a file not there yet, directly or through another link: the
// file is made where the links point, and they stay links.
TEST(ReplaceFile, ALinkToAFileNotYetThereGetsThatFile) {
  const fs::path folder = fresh_folder();
  fs::create_directory(folder / "real");
  fs::create_symlink(fs::path{"real"} / "new.net", folder / "dangling");
  fs::create_symlink("dangling", folder / "chain");
  // A link that points at itself never leads to a file, so the save is refused with created false
  // and the link stays.
  fs::create_symlink("loop", folder / "loop");
  ASSERT_FALSE(replace_file((folder / "dangling").string(), "first\n"));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(read_file(folder / "real" / "new.net"), "first\n");
  // Taking the file away again lets the chain of two links make it anew.
  fs::remove(folder / "real" / "new.net");
  ASSERT_FALSE(replace_file((folder / "chain").string(), "second\n"));
  EXPECT_TRUE(fs::is_symlink(folder / "chain"));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(read_file(folder / "real" / "new.net"), "second\n");
  const std::optional<SaveError> loop = replace_file((folder / "loop").string(), "third\n");
  ASSERT_TRUE(loop);
  EXPECT_FALSE(loop->created);
  EXPECT_TRUE(fs::is_symlink(folder / "loop"));
  EXPECT_EQ(files_in(folder), (std::set<std::string>{"chain", "dangling", "loop", "real"}));
}

// A path whose folder is missing, and a path that names a folder, are both refused with created
// false, the path and a reason, and the folder stays empty.
TEST(ReplaceFile, WhatCannotBeCreatedIsRefusedAndNothingIsLeftBehind) {
  const fs::path folder = fresh_folder();
  fs::create_directory(folder / "a folder");
  for (const fs::path& path : {folder / "missing" / "net1", folder / "a folder"}) {
    SCOPED_TRACE(path.string());
    const std::optional<SaveError> error = replace_file(path.string(), "text\n");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->created);
    EXPECT_EQ(error->file, path.string());
    EXPECT_FALSE(error->reason.empty());
  }
  EXPECT_TRUE(fs::is_directory(folder / "a folder"));
  EXPECT_TRUE(fs::is_empty(folder / "a folder"));
  EXPECT_EQ(files_in(folder), std::set<std::string>{"a folder"});
}

// Saves as on a full disk: "saved", "write failed" or "not created".
std::string save_with_size_limit(const fs::path& path, const std::string& text, std::size_t limit) {
  return with_file_size_limit(limit, [&] {
    const std::optional<SaveError> error = replace_file(path.string(), text);
    return !error ? "saved" : error->created ? "write failed"
                                             : "not created";
  });
}

// Each limit below the text's size must fail while the earlier file stays byte for byte and no
// extra file remains; a limit of exactly the text's size must succeed.
TEST(ReplaceFile, AFailedWriteLeavesTheEarlierFileAsItWas) {
  const fs::path folder = fresh_folder();
  const fs::path path = folder / "net1";
  write_file(path, kWorkedExample);
  const std::string bigger = random_network_text({64, 32, 10});
  // The text must be far larger than the 4096-byte limit, so every limit tried cuts the write
  // short.
  ASSERT_GT(bigger.size(), 20000u);
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, bigger.size() - 1}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(save_with_size_limit(path, bigger, limit), "write failed");
    // Comparing with == keeps a failure from printing both file texts.
    EXPECT_TRUE(read_file(path) == kWorkedExample) << "the earlier file was changed";
    EXPECT_EQ(files_in(folder), std::set<std::string>{"net1"});
  }
  EXPECT_EQ(save_with_size_limit(path, bigger, bigger.size()), "saved");
  EXPECT_TRUE(read_file(path) == bigger) << "the save within the limit did not arrive whole";
}

}  // namespace
