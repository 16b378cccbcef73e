// Every list of a network as text, for comparing the result of an edit
// sequence with the list orders worked out by hand.
#pragma once

#include <functional>
#include <string>

#include "network/network.h"

// How a weight is shown; the default is "%g".
using WeightText = std::function<std::string(float)>;

// One line per layer ("layer 2") and one per node in list order:
//   2.1 out(3.1 0.5/0.5, 3.2 1/0) in(1.2 3, 1.1 1)
// Outgoing edges show target, weight and previous_weight; incoming edges
// show source and weight; both lists head first. A node is named by its own
// number fields, so a node out of place or a stray edge to a removed node
// shows as such.
std::string describe_network(const Network& network, const WeightText& weight_text = {});
