// The number grammar of the formatted reads, shared by the keyboard and by
// every text file the program reads. An integer is an optional sign and
// digits; a real is an optional sign, digits with an optional point (at least
// one digit in all) and an optional exponent. No "inf", "nan" or hex forms,
// except where the network file reads back what printf wrote (below).
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <version>

// Whether the standard library reads single precision with from_chars (not
// libc++ before version 20, as on Debian and older macOS).
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define BPNET_FLOAT_FROM_CHARS 1
#else
#define BPNET_FLOAT_FROM_CHARS 0
#endif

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
  // clang-format off
  while (is_digit(peek(at))) { ++at; ++digits; }
  // clang-format on
  if (real && peek(at) == '.') {
    ++at;
    // clang-format off
    while (is_digit(peek(at))) { ++at; ++digits; }
    // clang-format on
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
inline long long integer_value(std::string_view text) {
  const bool negative = text.front() == '-';
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  long long value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  }
  return value;
}

// Whether the text of a nonzero real that a float cannot hold lies above
// the largest float rather than below the smallest: the place of its first
// nonzero digit plus its exponent is the power of ten it starts at, which
// for such a text is above 38 or below -45.
inline bool beyond_largest_float(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    if (digits.front() == '+') digits.remove_prefix(1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc{}) {
      exponent = digits.front() == '-' ? -1'000'000 : 1'000'000;  // far beyond either way
    }
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  const long long place = first < point ? static_cast<long long>(point - first) - 1
                                        : static_cast<long long>(point) - static_cast<long long>(first);
  return place + std::clamp(exponent, -1'000'000LL, 1'000'000LL) >= 0;
}

// Text straight to single precision, as %f does: one rounding, not two. A
// text beyond the largest float is an infinity, one below the smallest
// subnormal a zero, each with the text's sign. The text is a real as
// number_length takes it: no blanks, no words, no hex.
#if BPNET_FLOAT_FROM_CHARS
inline float real_value_from_chars(std::string_view text) {
  const bool negative = text.front() == '-';
  if (text.front() == '+') text.remove_prefix(1);
  float value = 0.0f;
  if (std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general).ec ==
      std::errc::result_out_of_range) {
    value = beyond_largest_float(text) ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -value : value;
  }
  return value;
}
#endif

// The same by the C library's strtof in the "C" locale, whatever locale
// the process is in: the same correctly rounded value, an infinity or a
// zero with the text's sign out of range, for a standard library without
// from_chars for float (number_syntax.cpp).
float real_value_portable(std::string_view text);

inline float real_value(std::string_view text) {
#if BPNET_FLOAT_FROM_CHARS
  return real_value_from_chars(text);
#else
  return real_value_portable(text);
#endif
}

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
