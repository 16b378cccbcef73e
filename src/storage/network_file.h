// The network file: its reader, its exact text, and the save that never
// leaves a half-written file in place of a good one. Nothing here prints;
// the commands in network_commands.cpp show the screens.
//
// The file is a header line (the layer count and seven training
// parameters), then per layer a node-count line and one line per node, then
// one line per edge. Every number is read after any white space, so fields may
// be spread over lines, and whatever follows the last field of a line is
// skipped: it may serve as a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "network/network.h"
#include "text/file_error.h"
#include "text/text_reader.h"

// The values of the header line, in the order the file holds them.
struct NetworkParameters {
  std::int16_t layer_count = 0;
  float eta = 0.0f;
  float alpha = 0.0f;
  std::int16_t epochs_run = 0;
  std::int16_t symmetric = 0;  // kept as read: a file may hold 2
  float amplitude = 0.0f;
  float eta_increase_rate = 0.0f;
  float eta_bound = 0.0f;
};

struct LoadedNetwork {
  NetworkParameters parameters;
  Network network;
};

// Reads one network file from the reader's position to its end into a new
// network. Node lines overwrite the numbers the nodes were created with;
// edges are pushed at the head of both lists, so each node's lists come out
// in the reverse order of the edge lines. The fields the file does not hold
// are 0.
//
// A real may also be inf, -inf, nan or -nan, as the writer writes a value
// that is not finite, so that every network saved loads again.
//
// Refused, with the line and what was expected there: a missing or
// non-numeric field, an integer beyond 16 bits, a layer count below 1, an
// amplitude of 0 (or one so small it reads as 0), a negative node count, an
// edge that names a node which does not exist, and anything after the last
// edge line that is not an edge line.
std::variant<LoadedNetwork, FileError> read_network(TextReader& reader);

// The file's exact text: the header, every layer's node-count and node
// lines, then the edges of every layer that has a following layer, node by
// node, each node's outgoing list from its head. An edge names its target by
// the number of the layer that holds it, whatever layer number the target's
// node line gave. An edge into a node that no layer holds (one left behind
// when a node was removed) is not written. Reals have six decimals, but for
// an amplitude so small that six decimals would show 0, which the reader
// refuses: it has the digits that read back to it ("1.00000001e-07").
std::string network_file_text(const NetworkParameters& parameters, const Network& network);

// Why a save failed. When the file could not be created nothing was
// written; otherwise the writing failed part way and the earlier file, if
// any, is as it was.
struct SaveError {
  bool created = false;
  std::string file;
  std::string reason;  // the system's words, "No space left on device"
};

// Puts the text in the file at path (relative to the working folder): it is
// written to a new file in the same folder, flushed to the disk, and renamed
// over the old one only when every write and the close succeeded. A file
// that exists keeps its permissions; a symbolic link keeps pointing where it
// pointed and its target gets the text. An existing file that is not
// writable, or that is a directory, is refused as not created. The new file
// is gone after every failure, and after a signal that ends the program
// mid-save too.
std::optional<SaveError> replace_file(const std::string& path, std::string_view text);
