// The number grammar against two references that do not share its code: a
// POSIX regular expression for which texts are numbers, and the C library's
// strtoll and strtof for their values. Every text is read from the keyboard
// and from a file, so both readers are held to the same answers.
#include "text/number_syntax.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/console.h"
#include "text/dialogue.h"
#include "text/text_reader.h"

namespace {

// A POSIX extended regular expression, matched leftmost-longest from the
// start of a text.
class Pattern {
 public:
  explicit Pattern(const char* expression) { regcomp(&compiled_, expression, REG_EXTENDED); }
  ~Pattern() { regfree(&compiled_); }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Length of the match at the start of the text, 0 when there is none.
  std::size_t match_length(const std::string& text) const {
    regmatch_t match{};
    if (regexec(&compiled_, text.c_str(), 1, &match, 0) != 0) return 0;
    return static_cast<std::size_t>(match.rm_eo);
  }

 private:
  regex_t compiled_{};
};

// The longest prefix the grammar takes, or 0.
std::size_t reference_length(const std::string& text, bool real) {
  static const Pattern integer{"^[+-]?[0-9]+"};
  static const Pattern decimal{"^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?"};
  const std::size_t length = (real ? decimal : integer).match_length(text);
  return length > kLongestNumber ? 0 : length;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Hand-picked texts: signs, junk before and after, hex, words for infinity
// and NaN, exponents with and without digits, the edges of long long and of
// float, ties, subnormals, underflow to a signed zero, and digit strings far
// longer than a float holds.
std::vector<std::string> tricky_texts() {
  std::vector<std::string> texts = {
      // clang-format off
      "0", "-0", "+0", "+", "-", "+-1", "-+1", "--1", "++1", "12", "12abc", "12 34", "1,5", "1_000",
      "0x1A", "0X1a", "0x", "0b101", "1e5", "1E+5", "1e-5", "1e", "1e+", "1e-", "1e+x", "1ex", "1E", "e5",
      "-e5", ".5", "5.", ".", "-.", "+.", "-.5", "+.5e3", "..5", "1.2.3", "1..2", "1.e3", ".e3", "1.5e3.5",
      "1e3e4", "inf", "-inf", "+inf", "nan", "-nan", "NAN", "Infinity", "infinity", "i", "n", "0xp1",
      "0x1p3", "1p3", "00012", "-000", "000.000", "1e0005", "1e+0", "1e-0", "2.5e-3x", "-7\t", "0.1",
      "0.3", "-0.0", "0e0", "0e99999", "0e-99999", "32767", "32768", "-32768", "-32769", "65535", "65536",
      "2147483647", "2147483648", "-2147483649", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "18446744073709551616", "99999999999999999999999",
      "-99999999999999999999999", "3.4028234e38", "3.4028235e38", "3.40282356e38", "3.4028235677973366e38",
      "3.4028235677973367e38", "3.4028236e38", "-3.4028236e38", "1e38", "1e39", "-1e39", "1e308",
      "1e309", "1e400", "-1e400", "1e4932", "1e99999", "1e99999999999999999999", "-1e99999999999999999999",
      "1.17549435e-38", "1.1754942e-38", "1e-38", "1e-39", "1.4e-45", "1.401298464324817e-45", "1e-45",
      "8e-46", "7.1e-46", "7.006492321624085354618647916449580656401e-46",
      "7.006492321624085354618647916449580656402e-46", "7e-46", "1e-46", "-1e-46", "1e-50", "-1e-50",
      "1e-400", "-1e-400", "1e-99999", "1e-99999999999999999999", "-1e-99999999999999999999",
      "16777216", "16777217", "16777218", "16777219", "1.000000059604644775390625",
      "1.0000000596046447753906250000000000000000001", "1.0000000596046447753906249999999999999999999",
      "0.30000001192092895507812", "123456789012345678901234567890", "1e-7x", "7E3", "  12", "\n-4\n",
      // clang-format on
  };
  const auto zeros = [](std::size_t count) { return std::string(count, '0'); };
  const auto cat = [](std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text.append(part);
    return text;
  };
  texts.push_back(cat({"1", zeros(45)}));                                   // 1e45: too large
  texts.push_back(cat({"0.", zeros(50), "1"}));                             // 1e-51: too small
  texts.push_back(cat({"0.", zeros(43), "14e0"}));                          // a subnormal
  texts.push_back(cat({"1", zeros(kLongestNumber - 1)}));                   // the longest number
  texts.push_back(cat({"1", zeros(kLongestNumber)}));                       // one longer: none
  texts.push_back(cat({"0.", zeros(kLongestNumber - 3), "1"}));             // the longest real
  texts.push_back(cat({"-0.", zeros(kLongestNumber - 4), "1"}));            // negative, longest
  texts.push_back(cat({zeros(kLongestNumber - 6), "1e-45"}));               // leading zeros, exponent
  texts.push_back(cat({std::string(300, '9'), "e-300"}));                   // ~1, many digits
  texts.push_back(cat({std::string(39, '9'), ".", std::string(39, '9')}));  // overflow by digits
  texts.push_back(cat({"0.", std::string(4000, '3')}));                     // 1/3, very long
  texts.push_back(cat({"1.00000005960464477539062", zeros(3000), "1"}));    // above a tie, far out
  return texts;
}

// Random digit strings with random points and exponents: the roundings a
// hand-picked list may miss.
std::vector<std::string> generated_texts() {
  std::mt19937 generator{20240601};
  std::vector<std::string> texts;
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>{low, high}(generator); };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (pick(0, 3) == 0) text += pick(0, 1) != 0 ? '-' : '+';
    const int digits = pick(1, pick(0, 9) == 0 ? 60 : 12);
    const int point = pick(-1, digits);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + pick(0, 9));
    }
    if (pick(0, 1) != 0) {
      text += pick(0, 1) != 0 ? 'e' : 'E';
      text.append(std::to_string(pick(-60, 50)));
    }
    texts.push_back(text);
  }
  return texts;
}

struct Reading {
  std::optional<long long> integer;
  std::optional<std::uint32_t> real;  // the bits: -0 and 0 differ
  std::string integer_left;
  std::string real_left;
  std::string real_text;  // the number, without the blanks before it
};

Reading reference_reading(const std::string& text) {
  Reading reading;
  std::size_t start = 0;
  while (start < text.size() && is_blank(static_cast<unsigned char>(text[start]))) ++start;
  const std::string rest = text.substr(start);
  const std::size_t integer_length = reference_length(rest, false);
  const std::size_t real_length = reference_length(rest, true);
  if (integer_length > 0) reading.integer = std::strtoll(rest.substr(0, integer_length).c_str(), nullptr, 10);
  if (real_length > 0) reading.real = bits(std::strtof(rest.substr(0, real_length).c_str(), nullptr));
  reading.real_text = rest.substr(0, real_length);
  reading.integer_left = rest.substr(integer_length);
  reading.real_left = rest.substr(real_length);
  return reading;
}

void expect_read_as_the_references(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() > 80 ? text.substr(0, 40) + "...(" + std::to_string(text.size()) + ")" : text);
    const Reading expected = reference_reading(text);
    {
      ScriptConsole console{text + "\n"};
      EXPECT_EQ(read_integer(console), expected.integer);
      EXPECT_EQ(console.pending_input(), expected.integer_left + "\n");
    }
    {
      ScriptConsole console{text + "\n"};
      const std::optional<float> real = read_real(console);
      EXPECT_EQ(real ? std::optional<std::uint32_t>{bits(*real)} : std::nullopt, expected.real);
      EXPECT_EQ(console.pending_input(), expected.real_left + "\n");
    }
    {
      TextReader file{text + "\n", "t"};
      EXPECT_EQ(file.read_integer(), expected.integer);
      TextReader again{text + "\n", "t"};
      const std::optional<float> real = again.read_real();
      EXPECT_EQ(real ? std::optional<std::uint32_t>{bits(*real)} : std::nullopt, expected.real);
      EXPECT_EQ(again.upcoming_text(), expected.real_left.substr(0, std::min<std::size_t>(
                                                                        20, expected.real_left.find('\n'))));
    }
    if (expected.real) {
      // Both ways to the value, whichever of them the readers were built with.
      EXPECT_EQ(bits(real_value_portable(expected.real_text)), *expected.real);
#if BPNET_FLOAT_FROM_CHARS
      EXPECT_EQ(bits(real_value_from_chars(expected.real_text)), *expected.real);
#endif
    }
  }
}

TEST(NumberGrammar, TrickyTextsReadAsTheCLibraryReadsThem) { expect_read_as_the_references(tricky_texts()); }

TEST(NumberGrammar, GeneratedTextsReadAsTheCLibraryReadsThem) {
  expect_read_as_the_references(generated_texts());
}

// A locale that writes a decimal comma changes strtof's reading but not the
// program's: "2.5" is two and a half, "2,5" two.
TEST(NumberGrammar, ThePortableReadingIgnoresTheLocale) {
  const std::string before = setlocale(LC_NUMERIC, nullptr);
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
    if ((comma = setlocale(LC_NUMERIC, name)) != nullptr) break;
  }
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const float library = std::strtof("2.5", nullptr);
  const float portable = real_value_portable("2.5");
  setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(library, 2.0f);  // the locale did take effect
  EXPECT_EQ(portable, 2.5f);
}

}  // namespace
