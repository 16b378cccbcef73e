// Shared by the production tests: a network whose outputs show which input
// went where, and the production menu's screen; their files come from
// tests/support.
#pragma once

#include <string>

#include "network/network.h"
#include "state/state.h"
#include "support/files.h"
#include "support/network_builder.h"
#include "support/screen_texts.h"
#include "support/test_folder.h"
#include "text/console.h"

namespace production_testing {

// Two layers of n nodes, input k joined to output k with weight 1 and every
// threshold 0: output k is the sigmoid of input k, so a value that goes to
// the wrong node, or an output printed out of order, shows at once.
inline void set_paired_network(SimulatorState& state, int n) {
  make_layers(state.network, {n, n});
  for (int k = 1; k <= n; ++k) {
    Edge* edge = create_edge(state.network, &node_at(state.network, 1, k), &node_at(state.network, 2, k));
    edge->weight = 1.0f;
    edge->previous_weight = 1.0f;
  }
}

inline std::string menu_screen(const std::string& log_switch_text, const std::string& log_file_name,
                               const std::string& production_file_name) {
  return "\f\n\n\n\n\n                             PRODUCTION MENU\n\n\n" +
         printf_string("   (s)  Save productions (on/off): %3s             Save file:     %s\n",
                       log_switch_text.c_str(), log_file_name.c_str()) +
         printf_string("   (p)  Specify/change productions file            Current file:  %s\n",
                       production_file_name.c_str()) +
         "   (v)  View production file.\n"
         "   (f)  Do productions from file.\n"
         "   (k)  Do productions from keyboard.\n"
         "   (q)  Quit" +
         std::string(10, '\n') + kCommandPrompt;
}

}  // namespace production_testing
