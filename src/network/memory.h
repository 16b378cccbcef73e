// Running out of memory refuses a command instead of ending the program.
// What a command makes is made apart from the state and moved in only when
// whole, so a refusal leaves everything as it was.
#pragma once

#include <new>
#include <stdexcept>

// Runs make(); false when an allocation failed (std::bad_alloc) or a size
// went beyond what a container can hold (std::length_error). Whatever make()
// built in its own locals is released by then; what it built into objects
// of the caller is the caller's to drop.
template <class Make>
bool made_within_memory(Make&& make) {
  try {
    make();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}
