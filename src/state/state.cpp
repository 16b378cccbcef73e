// Defaults and the random weights drawn with the state's generator.
#include "state/state.h"

#include "network/random.h"

float SimulatorState::random_weight() {
  return random_in_interval(random_seed, random_lower, random_upper);
}

void set_defaults(SimulatorState& state) {
  state = SimulatorState{};
  seed_random_from_clock(state.random_seed);
}
