// The state layer: the one record of everything that outlives a single
// command, which the commands and the application both include. It keeps
// facts only; what the screens show of them (ON or OFF, "empty" for a file
// that is not there) is worked out from them where it is shown. One instance
// lives for the whole run and is passed to every command.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "network/learning_parameters.h"
#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"
#include "text/file_identity.h"
#include "text/text_reader.h"

// One unit in the last place below the float nearest 0.1; shows as 0.100000.
constexpr float kDefaultTargetError = std::bit_cast<float>(0x3DCCCCCCu);

// What the screens show for a file or a network that is not there.
constexpr const char* kNoFileName = "empty";
// The name of a network built here and not saved yet.
constexpr const char* kUnnamedNetwork = "unnamed";
// The name left after a build that was given no layer.
constexpr const char* kNoLayersName = "EMPTY";

struct SimulatorState {
  // The network; its head is network.first_layer, and there is a network
  // exactly while it has one.
  Network network;
  std::int16_t layer_count = 0;  // as typed or read from a network file
  // Also the file name the network is saved to. It is kNoFileName or
  // kNoLayersName while there is no network, after what left it so.
  std::string network_name = kNoFileName;
  std::int16_t epochs_run = 0;
  // How many networks were built or loaded so far: the trace of training
  // tells them apart by it.
  int networks_made = 0;

  TransferSettings transfer;
  LearningParameters learning;
  float target_error = kDefaultTargetError;
  float error = 0.0f;

  // Random weights.
  float random_lower = -1.0f;
  float random_upper = 1.0f;
  float random_seed = 0.0f;  // set from the clock by set_defaults

  // The training set, never empty once read, and the name it was read from.
  TrainingSet training_set;
  std::string training_file_name;

  // The file the network was loaded from, the file it was last saved to,
  // and the file the training set was read from, while each still holds
  // what it held; the production log never takes their place. An identity
  // is dropped as soon as its file may be gone: a file replaced or removed
  // frees its inode number for the next new file, which must not be taken
  // for it.
  std::optional<FileIdentity> network_loaded_from;
  std::optional<FileIdentity> network_saved_to;
  std::optional<FileIdentity> training_file;

  // Productions: the production file stays open from the moment it is
  // chosen until the program ends.
  std::optional<TextReader> production_file;

  bool network_defined() const { return network.first_layer != nullptr; }
  bool training_set_loaded() const { return !training_set.empty(); }
  bool production_file_open() const { return production_file.has_value(); }

  // The names the menus show: the file's, or kNoFileName.
  std::string training_file_label() const { return training_set_loaded() ? training_file_name : kNoFileName; }
  std::string production_file_label() const {
    return production_file_open() ? production_file->name() : kNoFileName;
  }

  // A weight drawn from the generator within the current interval.
  float random_weight();

  // A new network, built or loaded, holds no file yet.
  void forget_network_files();
  // A save put a new file (`now`) where `replaced` was, if there was one:
  // whatever the replaced file held is no longer held there.
  void network_saved(const std::optional<FileIdentity>& replaced, const std::optional<FileIdentity>& now);
};

// Every field to its default, then the seed from the clock.
void set_defaults(SimulatorState& state);
