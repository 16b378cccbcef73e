// Any bytes as a production file (after the first, which sets the network's
// input count, 1 to 16), listed by "v" and run by "f" through a small network
// with the log on. The console answers every pause with Enter.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_console.h"
#include "network/network.h"
#include "productions/log_file.h"
#include "productions/production_commands.h"
#include "productions/production_runners.h"
#include "state/state.h"
#include "text/text_reader.h"

namespace {

std::string g_log_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (std::filesystem::temp_directory_path() / "bpnet-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  g_log_path = folder + "/productions.log";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  SimulatorState state;
  const int inputs = data[0] % 16 + 1;
  create_layers(state.network, 2);
  append_nodes(state.network, state.network.first_layer, inputs, 0.0f, 0.0f);
  append_nodes(state.network, state.network.first_layer->next, 3, 0.5f, 0.0f);
  float weight = -1.0f;
  for (Node* node = state.network.first_layer->first_node; node != nullptr; node = node->next) {
    connect_node_to_layer(state.network, node, state.network.first_layer->next, [&weight] {
      weight += 0.25f;
      return weight;
    });
  }
  state.layer_count = 2;
  state.production_file = TextReader{std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "fuzz.pro"};

  FuzzConsole console{"", true};
  view_production_file(state, console);
  LogFile log;
  if (!log.open(g_log_path)) std::abort();
  productions_from_file(state, console, log);
  log.close();
  if (log.take_failure()) std::abort();
  return 0;
}
