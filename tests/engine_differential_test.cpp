// The compiled engine against the records, bit for bit: every field of every
// node and edge, eta and alpha, the epoch count and every printed line,
// after runs of training and after the error measure, for every kernel and
// thread count this processor offers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/compiled_trainer.h"
#include "engine/kernels.h"
#include "engine/training_engine.h"
#include "learning/train_epochs.h"
#include "support/random_network.h"
#include "support/size_limit.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Options that keep the compiled engine off; each reference copy trains and measures with these,
// so it is the side every engine is checked against.
const EngineOptions kRecords{.compiled = false};

// Builds the list of engines to compare: four kernel choices times two thread counts gives eight,
// and two more lay out inputs block by block, ten in all.
std::vector<EngineOptions> every_engine() {
  std::vector<EngineOptions> engines;
  for (KernelChoice kernel : {KernelChoice::baseline, KernelChoice::avx2, KernelChoice::avx512, KernelChoice::neon}) {
    // Each kernel choice is requested with one and then two threads; the trace shows whatever name
    // select_kernels gives for that choice.
    for (int threads : {1, 2}) engines.push_back({.compiled = true, .threads = threads, .kernel = kernel});
  }
  // The inputs laid out block by block as the blocks come, as for a large set.
  engines.push_back({.compiled = true, .threads = 1, .input_room = 0.0});
  // These two leave the kernel at its default and set only input_room to 0.0.
  engines.push_back({.compiled = true, .threads = 2, .input_room = 0.0});
  return engines;
}

// Label for the failure trace, such as "<kernel name>, 2 threads"; the block-by-block suffix is
// added only when input_room is exactly 0.0.
std::string describe(const EngineOptions& options) {
  return std::string(select_kernels(options.kernel).name) + ", " + std::to_string(options.threads) + " threads" +
         (options.input_room == 0.0 ? ", inputs block by block" : "");
}

// One scenario: a network recipe, a training set size, a list of runs and the transfer and
// learning settings both copies share.
struct Case {
  std::string name;
  NetworkRecipe recipe;
  // Number of training pairs random_set draws for the scenario.
  int pairs;
  // Counts are passed to train_epochs unchanged on both sides, so zero and negative counts, as in
  // the one-edge case, must give the same result from each.
  std::vector<std::int16_t> runs;  // one "l" each, training continued
  // Passed to train_epochs as its fourth argument; the cases set it to 0 or 1 and pair 1 with a
  // target_error.
  std::int16_t converge = 0;
  float amplitude = 1.0f;
  std::int16_t symmetric = 0;
  LearningParameters parameters = {};
  float target_error = 0.1f;
};

// Calling this twice with the same case and seed gives two identical states, which every
// comparison below relies on. The pairs use seed + 1 so their draws differ from the network's yet
// repeat each time. Input width is the first layer's size and target width the last's.
void set_up(SimulatorState& state, const Case& c, std::uint32_t seed) {
  build_network(state.network, c.recipe, seed);
  state.training_set = random_set(c.recipe.sizes.front(), c.recipe.sizes.back(), c.pairs, seed + 1);
  state.transfer.amplitude = c.amplitude;
  state.transfer.symmetric = c.symmetric;
  state.learning.eta = c.parameters.eta;
  state.learning.alpha = c.parameters.alpha;
  state.learning.eta_bound = c.parameters.eta_bound;
  state.learning.eta_increase_rate = c.parameters.eta_increase_rate;
  state.target_error = c.target_error;
}

// Trains one copy on the records and one with the engine, "l" after "l",
// then measures the error with "f"; every result must be the same bits.
void expect_same_as_records(const Case& c, std::uint32_t seed, const EngineOptions& engine) {
  // The label is attached to every failure reported inside this call.
  SCOPED_TRACE(c.name + ", seed " + std::to_string(seed) + ", " + describe(engine));
  SimulatorState records, compiled;
  set_up(records, c, seed);
  set_up(compiled, c, seed);
  // Only the compiled copy is compiled. The ASSERT returns from the function when the engine
  // refuses, so no run is compared on a case it did not take.
  ASSERT_NE(compile_trainer(compiled.network, compiled.training_set, {c.amplitude, c.symmetric}, engine), nullptr);
  for (std::size_t r = 0; r < c.runs.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r) + " of " + std::to_string(c.runs[r]) + " epochs");
    ScriptConsole on_records{""}, on_engine{""};
    // The values train_epochs returns on each side must be equal, run after run, with each run
    // continuing from the state the previous one left.
    EXPECT_EQ(train_epochs(records, on_records, c.runs[r], c.converge, kRecords),
              train_epochs(compiled, on_engine, c.runs[r], c.converge, engine));
    // Every line the run printed must match as well.
    EXPECT_EQ(on_records.output(), on_engine.output());
    // first_difference gives an empty string while the states agree; the ASSERT ends the loop at
    // the first divergence so later runs do not pile up failures.
    ASSERT_EQ(first_difference(records, compiled), "");
  }
  // Both measurements use the transfer built from the case, not the state's transfer field.
  const float expected = measure_error(records.network, records.training_set, {c.amplitude, c.symmetric}, kRecords);
  const float error = measure_error(compiled.network, compiled.training_set, {c.amplitude, c.symmetric}, engine);
  // Comparing bit patterns rather than floats: float equality treats -0 and +0 as equal and NaN as
  // unequal to itself, while this demands the very same bits, NaN included.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(error)) << expected << " " << error;
  // Measuring the error must also leave the two states identical.
  EXPECT_EQ(first_difference(records, compiled), "");
}

// Used by small_case and several chosen cases in place of the default-constructed parameters.
constexpr LearningParameters kFast{0.3f, 0.5f, 0.9f, 0.05f};

// Built field by field: GCC 12 at -O3 takes the vectors of a nested
// aggregate initializer for uninitialized on its exception path.
Case small_case(const char* name, std::vector<int> sizes, ListOrder order) {
  // Fields not set here keep the Case defaults: converge 0, amplitude 1, symmetric 0 and target
  // error 0.1.
  Case c;
  c.name = name;
  c.recipe.sizes = std::move(sizes);
  c.recipe.order = order;
  c.pairs = 5;
  c.runs = {21};
  c.parameters = kFast;
  return c;
}

// A recipe with only the layer sizes set; every other member keeps its default.
NetworkRecipe shape(std::vector<int> sizes) {
  NetworkRecipe recipe;
  recipe.sizes = std::move(sizes);
  return recipe;
}

std::vector<Case> chosen_cases() {
  std::vector<Case> cases;
  // The case just added stays valid until the next one is.
  const auto add = [&cases](const char* name, std::vector<int> sizes, int pairs,
                            std::vector<std::int16_t> runs) -> Case& {
    // Cases that need more than the four arguments set the remaining fields through the returned
    // reference, each inside its own block before the next add.
    Case& c = cases.emplace_back();
    c.name = name;
    c.recipe.sizes = std::move(sizes);
    c.pairs = pairs;
    c.runs = std::move(runs);
    return c;
  };
  // Five runs on the same network, each starting from the weights the previous one left.
  add("xor, built order", {2, 2, 1}, 4, {1, 19, 20, 21, 57});
  // Zero and negative epoch counts sit between ordinary runs.
  add("one edge", {1, 1}, 1, {20, 0, -3, 1});
  {
    Case& c = add("wide layers, loaded order, amplitude 1.7", {17, 33, 3}, 37, {21, 19});
    c.recipe.order = ListOrder::loaded;
    c.amplitude = 1.7f;
  }
  {
    Case& c = add("four layers, shuffled, symmetric", {8, 17, 9, 3}, 64, {57});
    c.recipe.order = ListOrder::shuffled;
    c.amplitude = 0.6f;
    c.symmetric = 1;
  }
  {
    Case& c = add("sparse and parallel edges", {8, 17, 5}, 19, {40});
    c.recipe.order = ListOrder::shuffled;
    c.recipe.missing = 30;
    c.recipe.parallel = 12;
    c.parameters = kFast;
  }
  {
    Case& c = add("continued with history", {3, 8, 2}, 7, {20, 20});
    c.recipe.order = ListOrder::loaded;
    c.recipe.history = true;
    c.parameters = kFast;
  }
  // The returned reference is used at once, before any other add can move the vector.
  add("more pairs than a block", {5, 9, 4}, 300, {20, 1}).recipe.order = ListOrder::shuffled;
  // Steps of blocks: three, the last in the first set of workspaces again;
  // and with workspaces too large for a second set.
  add("three steps of blocks", {5, 9, 4}, 700, {20, 1}).recipe.order = ListOrder::loaded;
  // Three hundred inputs per pair.
  add("wide inputs, one set of workspaces", {300, 4, 2}, 300, {3, 1});
  {
    // Converge mode with a target of 0.45, then a second run of 100 on the same network.
    Case& c = add("converge mode stopping early", {2, 3, 1}, 4, {57, 100});
    c.converge = 1;
    c.parameters = kFast;
    c.target_error = 0.45f;
  }
  {
    Case& c = add("converge mode running on", {4, 8, 2}, 9, {57});
    c.recipe.order = ListOrder::shuffled;
    c.converge = 1;
    c.amplitude = 1.3f;
    c.symmetric = 1;
    c.parameters = kFast;
    // Target error of 0.0.
    c.target_error = 0.0f;
  }
  add("one output of one node", {1, 1, 1}, 3, {21});
  // A weight range of 1e30 lets weighted sums grow past the float range.
  add("huge weights: sums overflow", {3, 8, 2}, 6, {21}).recipe.weight_range = 1e30f;
  // Edges from any earlier layer: built, each incoming list has a run per
  // layer its edges come from; loaded, the runs reversed; shuffled, the
  // layers mixed edge by edge, some edges left out and some made twice.
  {
    Case& c = add("skip edges, built order", {4, 6, 3}, 9, {21, 19});
    c.parameters = kFast;
  }
  {
    Case& c = add("skip edges, four layers, loaded order, amplitude 1.3", {5, 7, 6, 3}, 11, {57});
    c.recipe.order = ListOrder::loaded;
    c.amplitude = 1.3f;
  }
  {
    Case& c = add("skip edges, sparse and parallel, shuffled, symmetric", {6, 9, 7, 4}, 23, {20, 21});
    c.recipe.order = ListOrder::shuffled;
    c.recipe.missing = 60;
    c.recipe.parallel = 25;
    c.recipe.history = true;
    c.symmetric = 1;
    c.parameters = kFast;
  }
  {
    Case& c = add("skip edges, five layers, more pairs than a block", {9, 17, 3, 12, 5}, 150, {20, 1});
    c.recipe.order = ListOrder::shuffled;
    c.recipe.missing = 100;
    c.recipe.parallel = 10;
  }
  {
    Case& c = add("skip edges in converge mode", {3, 5, 2}, 6, {80});
    c.recipe.order = ListOrder::shuffled;
    c.converge = 1;
    c.parameters = kFast;
    c.target_error = 0.3f;
  }
  {
    Case& c = add("skip edges, huge weights: sums overflow", {3, 8, 4, 2}, 6, {21});
    c.recipe.weight_range = 1e30f;
    c.recipe.order = ListOrder::shuffled;
  }
  {
    Case& c = add("huge eta: weights run to inf and nan", {3, 5, 2}, 5, {41, 20});
    c.recipe.order = ListOrder::shuffled;
    c.recipe.history = true;
    // Every parameter at the edge of the float range or infinite, so training produces inf and NaN
    // on both sides, which must still match bit for bit.
    c.parameters = {1e38f, 1e38f, kInf, 1e38f};
  }
  {
    Case& c = add("huge eta in converge mode", {3, 5, 2}, 5, {60});
    c.recipe.history = true;
    c.converge = 1;
    c.symmetric = 1;
    c.parameters = {3e37f, 2.0f, kInf, 1e37f};
    c.target_error = 0.0f;
  }
  return cases;
}

// Every chosen case with seed 7 against each of the ten engines.
TEST(CompiledEngine, ChosenCasesMatchTheRecordsBitForBit) {
  for (const Case& c : chosen_cases()) {
    for (const EngineOptions& engine : every_engine()) expect_same_as_records(c, 7, engine);
  }
}

// Shapes from one node to past a register's width, one to four layers deep.
TEST(CompiledEngine, RandomNetworksMatchTheRecordsBitForBit) {
  // Layer widths, run lengths and list orders the draws pick from.
  const int widths[] = {1, 3, 8, 17, 33};
  const std::int16_t lengths[] = {1, 19, 20, 21, 57};
  const ListOrder orders[] = {ListOrder::built, ListOrder::loaded, ListOrder::shuffled};
  // Each seed reseeds its own generator, so the network for a given seed can be rebuilt alone.
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 draw(seed);
    // pick(n) gives a value from 0 to n - 1 by taking the draw modulo n.
    const auto pick = [&](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    Case c;
    c.name = "random";
    // Two to four layers.
    const int layers = 2 + pick(3);
    for (int l = 0; l < layers; ++l) c.recipe.sizes.push_back(widths[pick(5)]);
    c.recipe.order = orders[pick(3)];
    c.recipe.history = pick(2) == 1;
    c.pairs = 1 + pick(40);
    c.runs = {lengths[pick(5)], lengths[pick(5)]};
    c.converge = static_cast<std::int16_t>(pick(3) == 0);
    // Amplitude 1.0 half the time, otherwise one of 0.75, 1.25, 1.75 or 2.25.
    c.amplitude = pick(2) == 0 ? 1.0f : 0.75f + 0.5f * static_cast<float>(pick(4));
    c.symmetric = static_cast<std::int16_t>(pick(2));
    // Eta from 0.05 to 0.40 in steps of 0.05 and alpha from 0 to 0.7 in steps of 0.1.
    c.parameters = {0.05f * static_cast<float>(1 + pick(8)), 0.1f * static_cast<float>(pick(8)), 0.7f, 0.01f};
    // Target error from 0 to 0.95 in steps of 0.05.
    c.target_error = 0.05f * static_cast<float>(pick(20));
    // Drawn last, so that the draws above are those of the plain networks.
    c.recipe.skip = pick(2) == 1;
    // The missing and parallel counts are drawn only for shuffled lists, after skip, so they shift
    // no earlier draw.
    if (c.recipe.order == ListOrder::shuffled) {
      c.recipe.missing = pick(40);
      c.recipe.parallel = pick(12);
    }
    c.name += c.recipe.skip ? ", skip edges" : "";
    // The seed also builds the network, with seed + 1 for the pairs.
    for (const EngineOptions& engine : every_engine()) expect_same_as_records(c, seed, engine);
  }
}

// Whatever the engine cannot prove identical goes to the records, and
// training gives its usual result.
struct Refusal {
  // Shown in the failure trace.
  const char* name;
  // Applied alike to both copies after they are set up.
  std::function<void(SimulatorState&)> spoil;
};

// As the cases use it, layer 1 is the input layer; nodes are looked up by layer and number.
Node* node(const SimulatorState& state, int layer, int number) { return find_node(state.network, layer, number); }

// Each entry spoils the {3, 4, 2} network or its set in one way the engine must refuse; some
// rebuild the network in another shape first.
const Refusal kRefusals[] = {
    {"an edge within a layer", [](SimulatorState& s) { create_edge(s.network, node(s, 2, 1), node(s, 2, 2))->weight = 0.5f; }},
    {"an edge backwards", [](SimulatorState& s) { create_edge(s.network, node(s, 3, 1), node(s, 2, 2))->weight = 0.5f; }},
    {"an edge from a node to itself", [](SimulatorState& s) { create_edge(s.network, node(s, 2, 3), node(s, 2, 3))->weight = 0.5f; }},
    {"an edge skipping a layer left in the incoming list only",
     [](SimulatorState& s) {
       // Rebuilt with four layers so that an edge can skip one; then one half of the new edge is
       // removed.
       build_network(s.network, shape({3, 4, 3, 2}), 3);
       create_edge(s.network, node(s, 2, 1), node(s, 4, 2))->weight = 0.5f;
       remove_outgoing_to(node(s, 2, 1), node(s, 4, 2));
     }},
    {"an edge skipping a layer left in the outgoing list only",
     [](SimulatorState& s) {
       // The same four layers; here the incoming half is removed and the outgoing half kept.
       build_network(s.network, shape({3, 4, 3, 2}), 3);
       create_edge(s.network, node(s, 2, 4), node(s, 4, 1))->weight = 0.5f;
       remove_incoming_from(node(s, 4, 1), node(s, 2, 4));
     }},
    {"an edge from a node taken out of its layer",
     [](SimulatorState& s) { create_edge(s.network, s.network.new_node(), node(s, 3, 1))->weight = 0.5f; }},
    {"an edge left in the incoming list only", [](SimulatorState& s) { remove_outgoing_to(node(s, 2, 2), node(s, 3, 1)); }},
    {"an edge left in the outgoing list only", [](SimulatorState& s) { remove_incoming_from(node(s, 3, 1), node(s, 2, 2)); }},
    {"a hidden edge out to the first layer", [](SimulatorState& s) { create_edge(s.network, node(s, 2, 1), node(s, 1, 1))->weight = 0.5f; }},
    {"inputs shorter than the layer", [](SimulatorState& s) { s.training_set[1].inputs.pop_back(); }},
    {"inputs longer than the layer", [](SimulatorState& s) { s.training_set[0].inputs.push_back(1.0f); }},
    {"targets shorter than the layer", [](SimulatorState& s) { s.training_set[2].targets.pop_back(); }},
    {"targets longer than the layer", [](SimulatorState& s) { s.training_set[2].targets.push_back(0.5f); }},
    {"a target that is not a number", [](SimulatorState& s) { s.training_set[2].targets[0] = kNan; }},
    {"an infinite input", [](SimulatorState& s) { s.training_set[0].inputs[1] = -kInf; }},
    {"a weight that is not a number", [](SimulatorState& s) { node(s, 3, 2)->incoming->weight = kNan; }},
    {"a change that is not a number", [](SimulatorState& s) { node(s, 2, 1)->incoming->previous_change = kNan; }},
    {"a threshold that is not a number", [](SimulatorState& s) { node(s, 2, 3)->threshold = kNan; }},
    {"an amplitude of 0", [](SimulatorState& s) { s.transfer.amplitude = 0.0f; }},
    {"an infinite amplitude", [](SimulatorState& s) { s.transfer.amplitude = kInf; }},
    {"an empty layer", [](SimulatorState& s) { build_network(s.network, shape({3, 0, 2}), 3); }},
    {"a single layer", [](SimulatorState& s) {
       build_network(s.network, shape({3}), 3);
       // Targets of three values match the single layer's three nodes, so the shape alone is what
       // spoils it.
       for (TrainingPair& pair : s.training_set) pair.targets = {0.5f, 0.25f, 1.0f};
     }},
    {"no pairs", [](SimulatorState& s) { s.training_set.clear(); }},
};

TEST(CompiledEngine, RefusesWhatItCannotProveAndTheRecordsTrainAsUsual) {
  const Case c = small_case("refusal", {3, 4, 2}, ListOrder::shuffled);
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    SimulatorState records, compiled;
    set_up(records, c, 11);
    set_up(compiled, c, 11);
    // Compiling succeeds before the spoil, so the refusal below comes from the spoil alone.
    ASSERT_NE(compile_trainer(compiled.network, compiled.training_set, {c.amplitude, c.symmetric}), nullptr);
    refusal.spoil(records);
    refusal.spoil(compiled);
    // The state's own transfer is passed here, so the amplitude spoils are seen by the engine.
    EXPECT_EQ(compile_trainer(compiled.network, compiled.training_set, compiled.transfer),
              nullptr);
    ScriptConsole on_records{""}, on_engine{""};
    // The compiled copy trains with train_epochs's default options; after the refusal it must give
    // the records' result.
    EXPECT_EQ(train_epochs(records, on_records, 21, 0, kRecords), train_epochs(compiled, on_engine, 21, 0));
    EXPECT_EQ(on_records.output(), on_engine.output());
    EXPECT_EQ(first_difference(records, compiled), "");
  }
}

// Edges from any earlier layer compile, in any mix: the network of the
// examples' digits with every input also joined to every output, a single
// edge across two layers, a node's list mixing layers and parallel edges, a
// hidden node with no edges out and an edge past it; they train as on the
// records.
TEST(CompiledEngine, EdgesFromAnyEarlierLayerCompile) {
  const std::function<void(SimulatorState&)> networks[] = {
      [](SimulatorState& s) {
        // The digit-sized network with skip edges, given its own set of 70 pairs to match its 64
        // inputs and 10 outputs.
        NetworkRecipe recipe = shape({64, 32, 10});
        recipe.skip = true;
        build_network(s.network, recipe, 3);
        s.training_set = random_set(64, 10, 70, 4);
      },
      [](SimulatorState& s) { create_edge(s.network, node(s, 1, 3), node(s, 3, 2))->weight = 0.5f; },
      [](SimulatorState& s) {
        // An output node's list mixes an edge from the first layer, one from the second and a
        // second edge parallel to the first.
        build_network(s.network, shape({3, 4, 3, 2}), 3);
        create_edge(s.network, node(s, 1, 2), node(s, 4, 1))->weight = 0.5f;
        create_edge(s.network, node(s, 2, 4), node(s, 4, 1))->weight = -0.25f;
        create_edge(s.network, node(s, 1, 2), node(s, 4, 1))->weight = 0.125f;
      },
      [](SimulatorState& s) {
        // Node 3,2 is left with no outgoing edges, both halves removed, and an edge from 2,1 then
        // passes over it into the output layer.
        build_network(s.network, shape({3, 4, 3, 2}), 3);
        while (node(s, 3, 2)->outgoing != nullptr) remove_outgoing_to(node(s, 3, 2), node(s, 3, 2)->outgoing->target);
        // The output layer has two nodes, so both lose their incoming half from node 3,2.
        for (int j = 1; j <= 2; ++j) remove_incoming_from(node(s, 4, j), node(s, 3, 2));
        create_edge(s.network, node(s, 2, 1), node(s, 4, 2))->weight = 0.75f;
      },
  };
  const Case c = small_case("skip", {3, 4, 2}, ListOrder::loaded);
  for (std::size_t n = 0; n < std::size(networks); ++n) {
    SCOPED_TRACE("network " + std::to_string(n));
    SimulatorState records, compiled;
    set_up(records, c, 13);
    set_up(compiled, c, 13);
    networks[n](records);
    networks[n](compiled);
    // The compile is checked for each thread count; the trainer it returns is not kept.
    for (const int threads : {1, 2}) {
      ASSERT_NE(compile_trainer(compiled.network, compiled.training_set, compiled.transfer,
                                {.compiled = true, .threads = threads}),
                nullptr);
    }
    ScriptConsole on_records{""}, on_engine{""};
    // Trained with the default options on the compiled side, it must match the records run.
    EXPECT_EQ(train_epochs(records, on_records, 21, 0, kRecords), train_epochs(compiled, on_engine, 21, 0));
    EXPECT_EQ(on_records.output(), on_engine.output());
    EXPECT_EQ(first_difference(records, compiled), "");
  }
}

// Edges the training never walks: into the first layer, out of the last.
TEST(CompiledEngine, EdgesTrainingNeverWalksDoNotStopIt) {
  // Edges into the first layer or out of the last, which training never walks.
  const Case c = small_case("stray", {3, 4, 2}, ListOrder::loaded);
  const std::function<void(SimulatorState&)> strays[] = {
      [](SimulatorState& s) { create_edge(s.network, node(s, 3, 1), node(s, 1, 2))->weight = 0.5f; },
      [](SimulatorState& s) { create_edge(s.network, node(s, 1, 3), node(s, 1, 1))->weight = 0.5f; },
      [](SimulatorState& s) { create_edge(s.network, s.network.new_node(), node(s, 1, 1))->weight = 0.5f; },
      [](SimulatorState& s) { remove_incoming_from(node(s, 2, 1), node(s, 1, 3)); },  // out of the first layer
  };
  for (const auto& stray : strays) {
    SimulatorState records, compiled;
    set_up(records, c, 5);
    set_up(compiled, c, 5);
    stray(records);
    stray(compiled);
    // These edges must not stop compilation.
    ASSERT_NE(compile_trainer(compiled.network, compiled.training_set, {c.amplitude, c.symmetric}), nullptr);
    ScriptConsole on_records{""}, on_engine{""};
    EXPECT_EQ(train_epochs(records, on_records, 21, 0, kRecords), train_epochs(compiled, on_engine, 21, 0));
    EXPECT_EQ(on_records.output(), on_engine.output());
    EXPECT_EQ(first_difference(records, compiled), "");
  }
}

// Wide layers and few edges: the compiled form would hold a dense gradient
// row per node, hundreds of megabytes for one edge.
TEST(CompiledEngine, WideLayersWithFewEdgesAreLeftToTheRecords) {
  // Two layers of 6000 nodes each, joined by a single edge, and a set of two pairs of matching
  // width.
  SimulatorState records, compiled;
  for (SimulatorState* s : {&records, &compiled}) {
    create_layers(s->network, 2);
    append_nodes(s->network, s->network.first_layer, 6000, 0.0f, 0.0f);
    append_nodes(s->network, s->network.first_layer->next, 6000, 0.0f, 0.0f);
    create_edge(s->network, node(*s, 1, 2), node(*s, 2, 5))->weight = 0.5f;
    s->training_set = random_set(6000, 6000, 2, 3);
  }
  // The engine must refuse this network.
  EXPECT_EQ(compile_trainer(compiled.network, compiled.training_set, compiled.transfer), nullptr);
  ScriptConsole on_records{""}, on_engine{""};
  EXPECT_EQ(train_epochs(records, on_records, 3, 0, kRecords), train_epochs(compiled, on_engine, 3, 0));
  EXPECT_EQ(on_records.output(), on_engine.output());
  EXPECT_EQ(first_difference(records, compiled), "");
}

// Memory enough for the records to train but not for the compiled form:
// the records train, with the same results.
TEST(CompiledEngine, WithoutMemoryForItsFormTheRecordsTrain) {
  // The test is skipped, with the reason given, when a memory limit cannot be set here.
  if (const auto why = why_memory_room_unavailable()) GTEST_SKIP() << *why;
  // Layers of 256, 256 and 10 nodes with 20 pairs.
  Case c = small_case("no room", {256, 256, 10}, ListOrder::loaded);
  c.pairs = 20;
  SimulatorState records, compiled;
  set_up(records, c, 17);
  set_up(compiled, c, 17);
  ScriptConsole on_records{""};
  // The reference run happens once; both thread counts are compared against it.
  const int run = train_epochs(records, on_records, 3, 0, kRecords);
  for (const int threads : {1, 2}) {
    // Compiled with memory enough; refused, and trained on the records, without.
    ASSERT_NE(compile_trainer(compiled.network, compiled.training_set, compiled.transfer,
                              {.compiled = true, .threads = threads}),
              nullptr);
    // Under with_memory_room, given 256 << 10 = 262144 bytes, the compile must fail and training
    // must fall back to the records.
    const std::string outcome = with_memory_room(std::size_t{256} << 10, [&] {
      if (compile_trainer(compiled.network, compiled.training_set, compiled.transfer,
                          {.compiled = true, .threads = threads}) != nullptr) {
        // A distinct string, so a failure shows which step went wrong.
        return std::string("compiled after all");
      }
      ScriptConsole on_engine{""};
      // Trained with the compiled options while the room is still limited.
      const bool same_run = train_epochs(compiled, on_engine, 3, 0, {.compiled = true, .threads = threads}) == run;
      return std::string(same_run && on_engine.output() == on_records.output() ? "same run" : "another run") + "|" +
             first_difference(records, compiled);
    });
    // "same run|" means the run, its printed lines and the states all matched, since
    // first_difference added nothing after the bar.
    EXPECT_EQ(outcome, "same run|") << threads << " threads";
  }
}

}  // namespace
