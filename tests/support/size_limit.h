// Running code as on a full disk or in a full memory, in a child process
// whose files may not grow beyond a limit, or whose address space is all
// but used up.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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

// Why with_memory_room cannot run the work out of memory here, or none: a
// test of running out of memory is skipped with this reason. The limit must
// be one the system enforces: AddressSanitizer reserves terabytes of
// address space and cannot run under one; qemu's user mode takes the limit
// and does not apply it; without /proc/self/statm (macOS) the space in use,
// which the limit is set above, cannot be told.
std::optional<std::string> why_memory_room_unavailable();

// AddressSanitizer reserves terabytes of address space: it cannot run under
// an address-space limit.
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
