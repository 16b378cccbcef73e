// Stored reals are single precision; every formula is worked in double from
// single-precision operands and rounded where its result is stored. This is
// the only way a double becomes a float, so grep finds every rounding point.
//
// A NaN is stored as the one quiet NaN, whose sign is clear. Which NaN an
// operation passes on (and so whether printf shows "nan" or "-nan") depends
// on the order in which the compiler hands it its operands, which the two
// programs' builds are free to choose differently; no value that is not a
// NaN changes.
#pragma once

#include <limits>

constexpr float round_to_stored(double x) {
  return x == x ? static_cast<float>(x) : std::numeric_limits<float>::quiet_NaN();
}
