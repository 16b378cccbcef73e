// The number grammar of the formatted reads, shared by the keyboard and by
// every text file the program reads. An integer is an optional sign and
// digits; a real is an optional sign, digits with an optional point (at least
// one digit in all) and an optional exponent. No "inf", "nan" or hex forms,
// except where the network file reads back what printf wrote (below).
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

// Counts, layer and node numbers and epochs are 16-bit: an integer outside
// this range is refused where it is typed or read, never wrapped.
constexpr long long kLowest16Bit = std::numeric_limits<std::int16_t>::min();
constexpr long long kHighest16Bit = std::numeric_limits<std::int16_t>::max();
inline bool fits_16_bits(long long value) { return value >= kLowest16Bit && value <= kHighest16Bit; }

inline bool is_blank(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

inline bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

// No number is written with anywhere near this many characters (the exact
// decimal form of the smallest float has about 150). A longer run is not
// read as a number at all, so its text is never held whole.
constexpr std::size_t kLongestNumber = 4096;

// Length of the longest prefix that is a number, 0 when there is none or it
// would be longer than kLongestNumber. peek_text(i) gives the i-th byte ahead,
// or a negative value past the end; it is asked at most three bytes beyond
// the number ("1e+x") and never beyond kLongestNumber.
template <class Peek>
std::size_t number_length(Peek peek_text, bool real) {
  bool too_long = false;
  const auto peek = [&peek_text, &too_long](std::size_t ahead) -> int {
    if (ahead > kLongestNumber) {
      too_long = true;
      return -1;
    }
    return peek_text(ahead);
  };
  std::size_t at = 0;
  if (peek(at) == '+' || peek(at) == '-') ++at;
  std::size_t digits = 0;
  while (is_digit(peek(at))) { ++at; ++digits; }
  if (real && peek(at) == '.') {
    ++at;
    while (is_digit(peek(at))) { ++at; ++digits; }
  }
  if (digits == 0) return 0;
  if (real && (peek(at) == 'e' || peek(at) == 'E')) {
    std::size_t exponent = at + 1;
    if (peek(exponent) == '+' || peek(exponent) == '-') ++exponent;
    if (is_digit(peek(exponent))) {
      while (is_digit(peek(exponent))) ++exponent;
      at = exponent;
    }
  }
  return too_long ? 0 : at;
}

// The value of an integer's text; beyond the range of long long it sticks at
// the nearest end, which every caller refuses as out of range anyway.
inline long long integer_value(const std::string& text) {
  errno = 0;
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Text straight to single precision, as %f does: one rounding, not two.
inline float real_value(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The words printf's %f writes for a value that is not finite, read back by
// the network file only: an optional sign, then "inf" or "nan" in any case,
// ending there ("infinity" and "nanny" are not such words). Length of the
// word, 0 when there is none.
template <class Peek>
std::size_t nonfinite_length(Peek peek) {
  std::size_t at = 0;
  if (peek(at) == '+' || peek(at) == '-') ++at;
  const auto lower = [&peek](std::size_t i) {
    const int byte = peek(i);
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
  };
  const bool inf = lower(at) == 'i' && lower(at + 1) == 'n' && lower(at + 2) == 'f';
  const bool nan = lower(at) == 'n' && lower(at + 1) == 'a' && lower(at + 2) == 'n';
  if (!inf && !nan) return 0;
  const int after = lower(at + 3);
  if (is_digit(after) || (after >= 'a' && after <= 'z') || after == '_') return 0;
  return at + 3;
}

// Infinity with its sign, or a quiet NaN carrying the sign written, so that
// "-nan" is written again as "-nan".
inline float nonfinite_value(const std::string& text) {
  const bool negative = text[0] == '-';
  const bool nan = text.back() == 'n' || text.back() == 'N';
  const float magnitude =
      nan ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  return negative ? -magnitude : magnitude;
}
