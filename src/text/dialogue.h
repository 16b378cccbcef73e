// The operations every screen is built from: spacing, words and numbers read
// the way scanf's "%s", "%d" and "%f" read them, yes/no questions, command
// letters, pauses and the random-weight interval. Each read that meets the end
// of standard input throws InputEnded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "text/console.h"

void print_newlines(Console& console, int count);
void print_spaces(Console& console, int count);

// The most of a word that is kept, the same on every system so that a long
// name gives the same screens everywhere. A word this long is already longer
// than any path the systems the program builds on open (Linux counts 4096
// with the closing NUL, macOS 1024), so a longer name, cut here, still fails
// to open as the whole of it would; a letter or an answer uses only its
// first character.
constexpr std::size_t kLongestWord = 4096;

// Skips white space and reads one word up to the next white space; only its
// first kLongestWord characters are kept, the rest is read and dropped.
std::string read_word(Console& console);

// Skip white space, then read a number and leave the rest of the line
// pending. When no number stands there nothing more is consumed and the
// result is empty.
std::optional<long long> read_integer(Console& console);
std::optional<float> read_real(Console& console);

// " (y/n): ", then words until one starts with y or n; the rest of that line
// is discarded. True for y.
bool ask_yes_no(Console& console);

// The first character of the next word; the rest of its line is discarded.
char read_command_letter(Console& console);

// Discards input up to and including the next line end.
void wait_for_enter(Console& console);

// Asks for the two limits; a limit that is not a number stays as it was and
// its text stays pending.
void ask_random_interval(Console& console, float& random_lower, float& random_upper);

// Discards the rest of the line after a number that could not be read, so
// that the next question starts afresh.
void discard_line(Console& console);
