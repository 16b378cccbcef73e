// The console dialogue helpers.
#include "text/dialogue.h"

#include "text/number_syntax.h"

namespace {

// Skips white space; the end of input here means nobody will answer.
void skip_blanks(Console& console) {
  while (true) {
    const int byte = console.peek();
    if (byte == kEndOfInput) throw InputEnded{};
    if (!is_blank(byte)) return;
    console.get();
  }
}

// number_length only peeks, so bytes are taken only once a whole number stands there; otherwise
// the result is empty and the text, "abc" say, stays pending for discard_line.
std::optional<std::string> read_number_text(Console& console, bool real) {
  skip_blanks(console);
  const std::size_t length =
      number_length([&console](std::size_t ahead) { return console.peek(ahead); }, real);
  if (length == 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(console.get()));
  return text;
}

}  // namespace

void print_newlines(Console& console, int count) {
  // A count of zero or less writes nothing.
  if (count > 0) console.write(std::string(static_cast<std::size_t>(count), '\n'));
}

void print_spaces(Console& console, int count) {
  if (count > 0) console.write(std::string(static_cast<std::size_t>(count), ' '));
}

std::string read_word(Console& console) {
  skip_blanks(console);
  std::string word;
  while (console.peek() != kEndOfInput && !is_blank(console.peek())) {
    const int byte = console.get();
    // Bytes past kLongestWord are still consumed, so the rest of a long word never lingers as the
    // next word.
    if (word.size() < kLongestWord) word.push_back(static_cast<char>(byte));
  }
  return word;
}

std::optional<long long> read_integer(Console& console) {
  const auto text = read_number_text(console, false);
  if (!text) return std::nullopt;
  return integer_value(*text);
}

std::optional<float> read_real(Console& console) {
  const auto text = read_number_text(console, true);
  if (!text) return std::nullopt;
  return real_value(*text);
}

bool ask_yes_no(Console& console) {
  console.write(" (y/n): ");
  // skip_blanks returned at a non-blank byte, so the word has at least one character.
  char answer = read_word(console)[0];
  while (answer != 'y' && answer != 'n') {
    console.write("Bad input!  Please enter 'y' or 'n':  ");
    answer = read_word(console)[0];
    console.write("\n");
  }
  // The rest of the answer's line goes: "yes please" counts as y and leaves nothing for the next
  // question.
  wait_for_enter(console);
  return answer == 'y';
}

char read_command_letter(Console& console) {
  const char letter = read_word(console)[0];
  wait_for_enter(console);
  return letter;
}

void wait_for_enter(Console& console) {
  while (true) {
    const int byte = console.get();
    // Input that ends before the line end means no answer will come.
    if (byte == kEndOfInput) throw InputEnded{};
    if (byte == '\n') return;
  }
}

void discard_line(Console& console) { wait_for_enter(console); }

void ask_random_interval(Console& console, float& random_lower, float& random_upper) {
  console.write("\nGive lower limit of random interval: ");
  // A lower limit like "abc" is not consumed, so the upper limit's read meets it too and both
  // limits keep their old values.
  if (const auto lower = read_real(console)) random_lower = *lower;
  console.write("Give upper limit of random interval: ");
  if (const auto upper = read_real(console)) random_upper = *upper;
  console.write("\n");
}
