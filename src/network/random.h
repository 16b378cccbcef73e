// The one source of random weights: the minimal standard multiplicative
// congruential generator (16807, 2^31 - 1) by Schrage's decomposition, with
// its state held in single precision and rounded at fixed steps, so the
// sequence leaves the exact integer one as soon as a state needs more than
// 24 bits.
#pragma once

// Advances the seed and returns a value between the limits (reversed when
// the lower limit is the larger).
float random_in_interval(float& random_seed, float random_lower, float random_upper);

// The seed for a local time: seconds times minutes times hours, modulo 2^16
// and read as signed; its magnitude, or 2^31 when the product is 0.
float seed_for_time(int hours, int minutes, int seconds);

// seed_for_time of the present local time.
void seed_random_from_clock(float& random_seed);
