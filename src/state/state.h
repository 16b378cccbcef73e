// The one record of everything that outlives a single command, with every
// default written here and nowhere else. One instance lives for the whole
// run and is passed to every command.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "network/network.h"
#include "text/file_identity.h"
#include "text/text_reader.h"
#include "network/training_set.h"

// One unit in the last place below the float nearest 0.1; shows as 0.100000.
constexpr float kDefaultTargetError = std::bit_cast<float>(0x3DCCCCCCu);

struct SimulatorState {
  // The network; its head is network.first_layer.
  Network network;
  std::int16_t layer_count = 0;  // as typed or read from a network file
  bool network_defined = false;
  std::string network_name = "empty";  // also the file name the network is saved to
  std::string unnamed_text = "unnamed";
  std::int16_t epochs_run = 0;
  float initial_threshold = 0.0f;
  float initial_activation = 0.0f;

  // Transfer function.
  float amplitude = 1.0f;
  std::int16_t symmetric = 0;  // a file may hold 2: kept, shown as ON
  std::string symmetry_text = "OFF";

  // Learning.
  float eta = 0.01f;
  float alpha = 0.0f;
  float eta_bound = 0.7f;
  float eta_increase_rate = 0.01f;
  float target_error = kDefaultTargetError;
  float error = 0.0f;

  // Random weights.
  float random_lower = -1.0f;
  float random_upper = 1.0f;
  float random_seed = 0.0f;  // set from the clock by set_defaults

  // Training set.
  TrainingSet training_set;
  bool training_set_loaded = false;
  std::string training_file_name = "empty";

  // The file the network was loaded from or last saved to, and the file the
  // training set was read from; the production log never takes their place.
  std::optional<FileIdentity> network_file;
  std::optional<FileIdentity> training_file;

  // Productions: the production file stays open from the moment it is
  // chosen until the program ends.
  std::string production_file_name = "empty";
  std::optional<TextReader> production_file;
  bool production_file_open = false;

  // A weight drawn from the generator within the current interval.
  float random_weight();
};

// Every field to its default, then the seed from the clock.
void set_defaults(SimulatorState& state);
