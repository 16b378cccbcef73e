// Defaults and the random weights drawn with the state's generator.
#include "state/state.h"

#include <initializer_list>

#include "network/random.h"

float SimulatorState::random_weight() {
  return random_in_interval(random_seed, random_lower, random_upper);
}

void SimulatorState::forget_network_files() {
  network_loaded_from.reset();
  network_saved_to.reset();
}

void SimulatorState::network_saved(const std::optional<FileIdentity>& replaced,
                                   const std::optional<FileIdentity>& now) {
  if (replaced) {
    // Any of the three identities equal to the replaced file's is dropped, so that a later file
    // reusing its inode number is not taken for the old one.
    for (std::optional<FileIdentity>* kept : {&network_loaded_from, &network_saved_to, &training_file}) {
      if (*kept == replaced) kept->reset();
    }
  }
  network_saved_to = now;
}

void set_defaults(SimulatorState& state) {
  // Assigning a fresh state resets every field, the seed included, so the clock seed must come
  // after it.
  state = SimulatorState{};
  seed_random_from_clock(state.random_seed);
}
