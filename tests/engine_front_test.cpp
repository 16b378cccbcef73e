// The engines' front against the plain walk of the records that training
// has always been: an epoch, then the error by a pass of its own. Whatever
// the front runs ahead to measure the error must leave every field of every
// record as that walk does, whether training goes on or stops there.
#include "engine/training_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "network/backprop.h"
#include "network/error_measure.h"
#include "support/random_network.h"

namespace {

const EngineOptions kRecords{.compiled = false};

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

struct FrontCase {
  const char* name;
  std::vector<int> sizes;
  ListOrder order;
  int pairs;
  int epochs;
  int asked_every;  // the error asked after every so many epochs
  int last_asked;   // asked, as if another epoch followed, after this epoch, then training stops
};

// Stopping after an error asked with another epoch to come is what a watch
// or converge mode does; a network of one layer is measured plainly.
const FrontCase kFronts[] = {
    {"xor, every epoch", {2, 2, 1}, ListOrder::built, 4, 45, 1, 45},
    {"every 20th epoch, stopped at the 40th", {5, 9, 4}, ListOrder::shuffled, 300, 57, 20, 40},
    {"every epoch, stopped at the 7th", {3, 8, 5, 2}, ListOrder::loaded, 9, 30, 1, 7},
    {"asked before the first epoch only", {4, 6, 3}, ListOrder::shuffled, 11, 5, 1000, 0},
    {"no pairs", {2, 3, 1}, ListOrder::built, 0, 21, 1, 20},
    {"one layer", {3}, ListOrder::built, 5, 21, 1, 20},
};

void set_up(SimulatorState& state, const FrontCase& c) {
  build_network(state.network, {c.sizes, c.order, 0, 0, 1.0f, true}, 29);
  state.training_set = random_set(c.sizes.front(), c.sizes.back(), c.pairs, 30);
  state.transfer = {1.25f, 1};
  state.learning = {0.3f, 0.5f, 0.9f, 0.05f};
}

// The walk: epoch after epoch, the error by a pass of its own when asked.
std::vector<float> plain_walk(SimulatorState& s, const FrontCase& c) {
  std::vector<float> errors;
  float previous_dot_product = 0.0f;
  clear_accumulators_and_adapt(s.network, s.learning, previous_dot_product);
  for (int epoch = 0; epoch <= c.last_asked && epoch <= c.epochs; ++epoch) {
    if (epoch > 0) run_epoch(s.network, s.training_set, s.transfer, s.learning, previous_dot_product);
    if (epoch % c.asked_every == 0 || epoch == c.last_asked) {
      errors.push_back(compute_error_on_records(s.network, s.training_set, s.transfer));
    }
  }
  return errors;
}

// The same through the front, asking each error twice, the second time as
// if no epoch followed when training stops there.
std::vector<float> through_front(SimulatorState& s, const FrontCase& c, const EngineOptions& options) {
  std::vector<float> errors;
  TrainingEngine engine(s.network, s.training_set, s.transfer, options);
  engine.begin(s.learning);
  for (int epoch = 0; epoch <= c.last_asked && epoch <= c.epochs; ++epoch) {
    if (epoch > 0) engine.run_epoch(s.learning);
    if (epoch % c.asked_every == 0 || epoch == c.last_asked) {
      const float error = engine.error(true);
      EXPECT_EQ(bits(engine.error(epoch < c.last_asked)), bits(error)) << "asked again after epoch " << epoch;
      errors.push_back(error);
    }
  }
  engine.finish();
  return errors;
}

TEST(EngineFront, ErrorsAskedBetweenEpochsLeaveTheRecordsAsThePlainWalk) {
  for (const FrontCase& c : kFronts) {
    for (const EngineOptions& options : {kRecords, EngineOptions{}}) {
      SCOPED_TRACE(std::string(c.name) + (options.compiled ? ", compiled when it can" : ", records"));
      SimulatorState plain, front;
      set_up(plain, c);
      set_up(front, c);
      const std::vector<float> expected = plain_walk(plain, c);
      const std::vector<float> errors = through_front(front, c, options);
      ASSERT_EQ(errors.size(), expected.size());
      for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(bits(errors[i]), bits(expected[i])) << i;
      EXPECT_EQ(first_difference(plain, front), "");
    }
  }
}

// The record engine measures an error asked with another epoch to come on
// that epoch's passes: the epoch then runs no passes of its own. Counted by
// the forward passes' effect: with every input node's activation reset
// between the error and the epoch, an epoch that walked the pairs again
// would put the last pair's inputs back.
TEST(EngineFront, OnTheRecordsTheNextEpochGoesOnFromThePassesAhead) {
  const FrontCase& c = kFronts[0];
  SimulatorState state;
  set_up(state, c);
  TrainingEngine engine(state.network, state.training_set, state.transfer, kRecords);
  ASSERT_FALSE(engine.compiled());
  engine.begin(state.learning);
  engine.error(true);
  for (Node* node = state.network.first_layer->first_node; node != nullptr; node = node->next) {
    node->activation = -7.0f;
  }
  engine.run_epoch(state.learning);
  EXPECT_EQ(state.network.first_layer->first_node->activation, -7.0f);
  engine.error(false);
  EXPECT_EQ(state.network.first_layer->first_node->activation, state.training_set.back().inputs[0]);
}

}  // namespace
