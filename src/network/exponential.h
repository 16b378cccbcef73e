// The program's own exponential, so that no digit depends on the maths
// library of the machine: e^t rounded to the nearest double, as the
// transfer function's e^t + 1 needs it.
#pragma once

// e^t to the nearest double wherever e^t is a normal double, which the
// library's exponential gives too (for every single-precision t, e^t + 1.0
// rounded to single precision comes out with the same bits); infinity above
// ln of the largest double, 0 or a subnormal below, NaN for NaN.
double exponential(double t);
