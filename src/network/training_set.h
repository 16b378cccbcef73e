// The training set: pairs of an input vector (one value per node of the
// first layer) and a target vector (one per node of the last layer), in file
// order. Consumers pair values with nodes by position and stop at the shorter
// of a vector and its layer; the set is never adjusted to a changed network.
#pragma once

#include <vector>

struct TrainingPair {
  std::vector<float> inputs;
  std::vector<float> targets;
};

using TrainingSet = std::vector<TrainingPair>;
