// printf into strings.
#include "text/text_format.h"

#include <cstdio>
#include <vector>

std::string vprintf_string(const char* format, std::va_list args) {
  std::va_list copy;
  // vsnprintf uses up a va_list, so the first pass formats from a copy and keeps args whole for a
  // second pass when 256 bytes are too few.
  va_copy(copy, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof small) {
    return std::string(small, static_cast<std::size_t>(length));
  }
  // length leaves out the terminator: a 300-character result needs 301 bytes here.
  std::vector<char> large(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(large.data(), large.size(), format, args);
  return std::string(large.data(), static_cast<std::size_t>(length));
}

std::string printf_string(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = vprintf_string(format, args);
  va_end(args);
  return text;
}
