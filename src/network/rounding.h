// Stored reals are single precision; every formula is worked in double from
// single-precision operands and rounded where its result is stored. This is
// the only way a double becomes a float, so grep finds every rounding point.
#pragma once

constexpr float round_to_stored(double x) { return static_cast<float>(x); }
