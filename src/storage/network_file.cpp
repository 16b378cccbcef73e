// Reading, formatting and saving network files.
#include "storage/network_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "storage/temporary_file.h"
#include "text/number_syntax.h"
#include "text/text_format.h"

namespace {

// Reads the fields of a network file one by one. The first field that
// cannot be read ends the reading: every read after it fails at once, and
// error holds what went wrong and where.
class FieldReader {
 public:
  explicit FieldReader(TextReader& in) : in_(in) {}

  // A 16-bit integer no lower than lowest.
  bool integer(std::int16_t& value, std::string_view what, long long lowest = kLowest16Bit) {
    if (error) return false;
    const std::optional<long long> number = in_.read_integer();
    if (!number) return fail_here(what);
    if (!fits_16_bits(*number) || *number < lowest) {
      const bool beyond_long_long = *number == LLONG_MIN || *number == LLONG_MAX;
      fail(printf_string("%.*s from %lld to %lld", static_cast<int>(what.size()), what.data(), lowest,
                         kHighest16Bit),
           beyond_long_long ? "a number far beyond that range" : printf_string("%lld", *number));
      return false;
    }
    value = static_cast<std::int16_t>(*number);
    return true;
  }

  bool real(float& value, std::string_view what) {
    if (error) return false;
    const std::optional<float> number = in_.read_written_real();
    if (!number) return fail_here(what);
    value = *number;
    return true;
  }

  void fail(std::string expected, std::string found) {
    error = FileError{in_.name(), in_.line(), std::move(expected), std::move(found)};
  }

  std::optional<FileError> error;

 private:
  // No number stands at the reader's position: say what does.
  bool fail_here(std::string_view what) {
    if (in_.at_end_of_file()) {
      fail(std::string{what}, "the end of the file");
    } else {
      std::string word = in_.upcoming_text();
      word.erase(std::min(word.find_first_of(" \t"), word.size()));
      fail(std::string{what}, "\"" + word + "\"");
    }
    return false;
  }

  TextReader& in_;
};

std::string node_name(int node, int layer) { return printf_string("node %d of layer %d", node, layer); }

void read_parameters(FieldReader& in, NetworkParameters& p) {
  in.integer(p.layer_count, "a layer count", 1);
  in.real(p.eta, "the learning rate eta");
  in.real(p.alpha, "the momentum factor alpha");
  in.integer(p.epochs_run, "the number of epochs run");
  in.integer(p.symmetric, "the symmetry switch");
  // Every output divides by M: a zero would make each one NaN.
  if (in.real(p.amplitude, "the amplitude M") && p.amplitude == 0.0f) {
    in.fail("the amplitude M other than 0", printf_string("%g", double{p.amplitude}));
  }
  in.real(p.eta_increase_rate, "the eta increasing rate");
  in.real(p.eta_bound, "the eta bound");
}

void read_layers(TextReader& reader, FieldReader& in, Network& network) {
  for (Layer* layer = network.first_layer; layer != nullptr && !in.error; layer = layer->next) {
    std::int16_t count = 0;
    if (!in.integer(count, printf_string("the node count of layer %d", layer->number), 0)) return;
    // Every node line overwrites both start values.
    append_nodes(network, layer, count, 0.0f, 0.0f);
    reader.skip_line();
    int position = 1;
    for (Node* node = layer->first_node; node != nullptr && !in.error; node = node->next) {
      const std::string name = node_name(position++, layer->number);
      in.integer(node->layer_number, "the layer number of " + name);
      in.integer(node->number, "the number of " + name);
      in.real(node->activation, "the activation of " + name);
      in.real(node->threshold, "the threshold of " + name);
      reader.skip_line();
    }
  }
}

// The node an edge line names, found as find_node finds it (the first node
// with that number in the first layer with that number) without walking the
// lists for every edge. Node lines may give any numbers, repeated or not
// counting from 1: those outside 1 to the layer's count are looked up by
// hash, the usual dense ones by position.
class NodeIndex {
 public:
  explicit NodeIndex(const Network& network) {
    for (Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
      if (layer->number < 1) continue;
      const auto at = static_cast<std::size_t>(layer->number - 1);
      if (at >= layers_.size()) layers_.resize(at + 1);
      if (layers_[at].indexed) continue;  // an earlier layer holds the number
      LayerIndex& index = layers_[at];
      index.indexed = true;
      index.by_number.assign(static_cast<std::size_t>(count_nodes(layer->first_node)), nullptr);
      for (Node* node = layer->first_node; node != nullptr; node = node->next) {
        if (node->number >= 1 && static_cast<std::size_t>(node->number) <= index.by_number.size()) {
          Node*& slot = index.by_number[static_cast<std::size_t>(node->number - 1)];
          if (slot == nullptr) slot = node;
        } else {
          index.others.emplace(node->number, node);  // keeps the first
        }
      }
    }
  }

  Node* find(int layer_number, int node_number) const {
    if (layer_number < 1 || static_cast<std::size_t>(layer_number) > layers_.size()) return nullptr;
    const LayerIndex& index = layers_[static_cast<std::size_t>(layer_number - 1)];
    if (node_number >= 1 && static_cast<std::size_t>(node_number) <= index.by_number.size()) {
      return index.by_number[static_cast<std::size_t>(node_number - 1)];
    }
    const auto found = index.others.find(node_number);
    return found == index.others.end() ? nullptr : found->second;
  }

 private:
  struct LayerIndex {
    bool indexed = false;
    std::vector<Node*> by_number;           // number n at n - 1
    std::unordered_map<int, Node*> others;  // numbers below 1 or beyond the count
  };
  std::vector<LayerIndex> layers_;
};

void read_edges(TextReader& reader, FieldReader& in, Network& network) {
  reader.skip_line();
  const NodeIndex nodes{network};
  while (!in.error && !reader.at_end_of_file()) {
    std::int16_t source_layer = 0;
    std::int16_t source_number = 0;
    std::int16_t target_number = 0;
    std::int16_t target_layer = 0;
    float weight = 0.0f;
    in.integer(source_layer, "an edge's source layer");
    in.integer(source_number, "an edge's source node");
    in.real(weight, "an edge's weight");
    in.integer(target_number, "an edge's target node");
    in.integer(target_layer, "an edge's target layer");
    if (in.error) return;
    Node* source = nodes.find(source_layer, source_number);
    Node* target = nodes.find(target_layer, target_number);
    if (source == nullptr) {
      in.fail("an edge from a node that exists", node_name(source_number, source_layer));
      return;
    }
    if (target == nullptr) {
      in.fail("an edge to a node that exists", node_name(target_number, target_layer));
      return;
    }
    create_edge(network, source, target)->weight = weight;
    reader.skip_line();
  }
}

}  // namespace

std::variant<LoadedNetwork, FileError> read_network(TextReader& reader) {
  LoadedNetwork loaded;
  FieldReader in{reader};
  read_parameters(in, loaded.parameters);
  if (in.error) return *in.error;
  reader.skip_line();
  create_layers(loaded.network, loaded.parameters.layer_count);
  read_layers(reader, in, loaded.network);
  read_edges(reader, in, loaded.network);
  if (in.error) return *in.error;
  return loaded;
}

namespace {

// An amplitude is written as every real is, to six decimals, unless that
// would write a 0 in place of one below 0.0000005, which the reader refuses:
// that one is written with the digits that read back to it ("1.00000001e-07").
std::string amplitude_text(float amplitude) {
  const std::string fixed = printf_string("%f", double{amplitude});
  if (amplitude == 0.0f || std::strtof(fixed.c_str(), nullptr) != 0.0f) return fixed;
  return printf_string("%.9g", double{amplitude});
}

}  // namespace

std::string network_file_text(const NetworkParameters& p, const Network& network) {
  std::string text = printf_string("%d ", int{p.layer_count});
  text += printf_string("%f %f %d %d %s %f %f\n", double{p.eta}, double{p.alpha}, int{p.epochs_run},
                        int{p.symmetric}, amplitude_text(p.amplitude).c_str(), double{p.eta_increase_rate},
                        double{p.eta_bound});
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    text += printf_string("%d\n", count_nodes(layer->first_node));
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      text += printf_string("%d  %d  %10.6f  %10.6f\n", int{node->layer_number}, int{node->number},
                            double{node->activation}, double{node->threshold});
    }
  }
  // Edges that leave the last layer are not written. Nor is an edge into a
  // node that no layer holds any more (removing a node unlinks only the
  // newest of parallel edges into it): no node line names that node, so
  // reading the file back would refuse the edge, or attach it to a node added
  // later under the same number.
  //
  // The reader finds an edge's target by the layer that holds it, so that
  // layer is written: a node line read from a file may give its node another
  // layer number (node 9 in layer 2 saying "5"), and writing that number
  // would make a file that no longer loads. In a network the program built
  // the two are the same.
  std::unordered_map<const Node*, int> layer_holding;
  for (const Layer* layer = network.first_layer; layer != nullptr; layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      layer_holding.emplace(node, layer->number);
    }
  }
  for (const Layer* layer = network.first_layer; layer != nullptr && layer->next != nullptr;
       layer = layer->next) {
    for (const Node* node = layer->first_node; node != nullptr; node = node->next) {
      for (const Edge* edge = node->outgoing; edge != nullptr; edge = edge->next_outgoing) {
        const auto target_layer = layer_holding.find(edge->target);
        if (target_layer == layer_holding.end()) continue;
        text += printf_string("%d  %d  %f  %d  %d\n", int{layer->number}, int{node->number},
                              double{edge->weight}, int{edge->target->number}, target_layer->second);
      }
    }
  }
  return text;
}

std::optional<SaveError> replace_file(const std::string& path, std::string_view text) {
  namespace fs = std::filesystem;
  const auto refuse = [&path](int error) {
    return SaveError{false, path, std::strerror(error)};
  };

  // Through a symbolic link to the file it names, so the link stays; a link
  // to a file not yet there gets that file, as any write through it would.
  fs::path target = path;
  std::error_code link_error;
  for (int hops = 0; fs::is_symlink(target, link_error); ++hops) {
    if (hops == 40) return refuse(ELOOP);
    const fs::path named = fs::read_symlink(target, link_error);
    if (link_error) return SaveError{false, path, link_error.message()};
    target = named.is_absolute() ? named : target.parent_path() / named;
  }

  mode_t mode = 0;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    // Renaming over a device or a folder would replace it, not write it.
    if (S_ISDIR(existing.st_mode)) return refuse(EISDIR);
    if (!S_ISREG(existing.st_mode)) return refuse(EINVAL);
    if (::access(target.c_str(), W_OK) != 0) return refuse(errno);
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // Removed on every way out, a signal that ends the program included.
  TemporaryFile temporary{target.has_parent_path() ? target.parent_path() : fs::path{"."}};
  const int descriptor = temporary.descriptor();
  if (descriptor < 0) return refuse(temporary.error());
  std::FILE* file = nullptr;
  if (::fchmod(descriptor, mode) != 0 || (file = ::fdopen(descriptor, "wb")) == nullptr) {
    const int error = errno;
    ::close(descriptor);
    return refuse(error);
  }

  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    error = errno;
  } else if (::fsync(::fileno(file)) != 0 && errno != EINVAL) {
    error = errno;  // EINVAL: a file system that cannot sync; the data is written
  }
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0) error = temporary.rename_to(target.string());
  if (error != 0) return SaveError{true, path, std::strerror(error)};
  return std::nullopt;
}
