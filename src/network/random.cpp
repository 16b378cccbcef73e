// The random number generator and its seeding from the clock.
#include "network/random.h"

#include <cstdint>
#include <ctime>

#include "network/rounding.h"

float random_in_interval(float& random_seed, float random_lower, float random_upper) {
  // Schrage's split: 16807 * 127773 + 2836 = 2^31 - 1, so 16807*lo - 2836*k equals 16807*seed
  // modulo 2^31 - 1, give or take one modulus, and no product passes 2^31.
  const double seed = random_seed;
  // The quotient never exceeds 16807, so a 16-bit integer holds it.
  const auto quotient = static_cast<std::int16_t>(seed / 127773.0);
  const auto k = static_cast<float>(quotient);
  const float lo = round_to_stored(seed - double{k} * 127773.0);
  const float t = round_to_stored(double{lo} * 16807.0 - double{k} * 2836.0);
  // A result of zero or below gets the modulus added, which keeps the state positive.
  random_seed = t > 0 ? t : round_to_stored(double{t} + 2147483647.0);
  const float u = round_to_stored(double{random_seed} / 2147483647.0);
  // u lies in (0, 1]; with limits -1 and 1 and u = 0.25 the result is 2 * 0.25 - 1 = -0.5.
  return round_to_stored((double{random_upper} - double{random_lower}) * double{u} +
                         double{random_lower});
}

float seed_for_time(int hours, int minutes, int seconds) {
  // Both products wrap at 16 bits: at 23:59:59, 59 * 59 = 3481, times 23 = 80063, which wraps to
  // 14527, and that is the seed.
  const auto product = static_cast<std::uint16_t>(
      static_cast<std::uint16_t>(static_cast<unsigned>(seconds) * static_cast<unsigned>(minutes)) *
      static_cast<unsigned>(hours));
  const auto p = static_cast<std::int16_t>(product);
  if (p > 0) return static_cast<float>(p);
  if (p < 0) return static_cast<float>(-static_cast<int>(p));
  return round_to_stored(2147483646.0);  // held as 2^31
}

void seed_random_from_clock(float& random_seed) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  random_seed = seed_for_time(local.tm_hour, local.tm_min, local.tm_sec);
}
