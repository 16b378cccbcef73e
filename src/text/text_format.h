// printf into a std::string: every number on a screen or in a file is
// formatted through here, with printf's exact conversions.
#pragma once

#include <cstdarg>
#include <string>

[[gnu::format(printf, 1, 2)]] std::string printf_string(const char* format, ...);

// The same with the arguments already gathered.
std::string vprintf_string(const char* format, std::va_list args);

// How a switch shows on a screen.
inline const char* on_off(bool on) { return on ? "ON" : "OFF"; }
