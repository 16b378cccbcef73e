/*
 * Checks random_in_interval, which advances a float seed in place and maps it into the given
 * limits, and seed_for_time, which turns a clock reading into a starting seed.
 */
#include "network/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Random, FromSeed6000TheStatesLeaveTheExactGenerator) {
  float seed = 6000.0f;
  const float first = random_in_interval(seed, -1.0f, 1.0f);
  // 6000 times 16807 is 100842000, still exactly representable in a float.
  EXPECT_EQ(seed, 100842000.0f);
  EXPECT_NEAR(first, -0.90608358, 0.5e-8);
  const float second = random_in_interval(seed, -1.0f, 1.0f);
  // The exact product 486896517 needs more than a float's 24-bit mantissa. At this size floats are
  // 32 apart, so it becomes 486896512.
  EXPECT_EQ(seed, 486896512.0f);  // the exact integer generator gives 486896517
  EXPECT_NEAR(second, -0.54654229, 0.5e-8);
}

TEST(Random, FromSeedTwoToThe31) {
  float seed = 2147483648.0f;
  const float value = random_in_interval(seed, -1.0f, 1.0f);
  EXPECT_EQ(seed, 16807.0f);
  EXPECT_NEAR(value, -0.99998432, 0.5e-8);
}

TEST(Random, EqualLimitsGiveThatValueAndStillAdvance) {
  float seed = 6000.0f;
  EXPECT_EQ(random_in_interval(seed, 0.5f, 0.5f), 0.5f);
  EXPECT_EQ(seed, 100842000.0f);
}

TEST(Random, ReversedLimitsGiveValuesBetweenThem) {
  float seed = 6000.0f;
  for (int i = 0; i < 100; ++i) {
    const float value = random_in_interval(seed, 2.0f, 1.0f);
    EXPECT_GE(value, 1.0f);
    EXPECT_LE(value, 2.0f);
  }
}

struct TimeCase {
  int hours, minutes, seconds;
  float seed;
};

// The seed is hours × minutes × seconds taken as a signed 16-bit value. 23·59·59 = 80063 wraps to
// 14527, and 20·40·50 = 40000 wraps to -25536, kept as 25536. A zero product gives 2147483648.
const TimeCase kTimes[] = {
    // clang-format off
    {10, 20, 30, 6000.0f},       {23, 59, 59, 14527.0f},     {13, 41, 59, 31447.0f},
    {20, 40, 50, 25536.0f},      {0, 12, 13, 2147483648.0f}, {5, 0, 13, 2147483648.0f},
    // clang-format on
    {5, 12, 0, 2147483648.0f},
};

TEST(Random, SeedFromLocalTimeIsTheSigned16BitProduct) {
  for (const TimeCase& c : kTimes) {
    SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds);
    EXPECT_EQ(seed_for_time(c.hours, c.minutes, c.seconds), c.seed);
  }
}

}  // namespace
