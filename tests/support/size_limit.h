// Running code as on a full disk or in a full memory, in a child process
// whose files may not grow beyond a limit, or whose address space is all
// but used up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Runs the work in a child process in which no file may grow beyond limit
// bytes (a write past it fails with EFBIG), and returns the text the work
// returned, sent back through a pipe, or "child failed" when it did not end
// normally.
std::string with_file_size_limit(std::size_t limit, const std::function<std::string()>& work);

// Runs the work in a child process that may map only about room more bytes
// of address space, and in which the memory the heap already holds free is
// used up first: an allocation beyond the room fails, so operator new
// throws std::bad_alloc. Returns as with_file_size_limit; an uncaught
// exception in the work makes "child failed".
std::string with_memory_room(std::size_t room, const std::function<std::string()>& work);

// AddressSanitizer reserves terabytes of address space: it cannot run under
// an address-space limit, and a test of running out of memory is skipped.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// ThreadSanitizer too maps its shadow memory at start.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif
