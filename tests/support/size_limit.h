// Running code as on a full disk, in a child process whose files may not
// grow beyond a limit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Runs the work in a child process in which no file may grow beyond limit
// bytes (a write past it fails with EFBIG), and returns the text the work
// returned, sent back through a pipe, or "child failed" when it did not end
// normally.
std::string with_file_size_limit(std::size_t limit, const std::function<std::string()>& work);
