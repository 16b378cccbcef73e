// How much memory a piece of work takes at its peak, measured in a child
// process so that nothing the test process held before counts.
#pragma once

#include <functional>
#include <optional>

// Runs the work in a child process and returns by how many bytes the child's
// resident memory rose, at its highest, above what it held when the work
// began; -1 when the work returned false or did not end normally; none when
// the system cannot tell (no peak reset through /proc/self/clear_refs).
std::optional<long long> peak_memory_growth(const std::function<bool()>& work);
