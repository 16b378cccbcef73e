// The program's own exponential: the double nearest e^t, and through the
// transfer function's rounding of e^t + 1 the very bits the maths library's
// exponential gave for every single-precision argument.
#include "network/exponential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "network/rounding.h"

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

struct ExponentialCase {
  double t, expected;  // expected: e^t worked out to 80 digits, then the nearest double
};

const ExponentialCase kNearest[] = {
    // clang-format off
    {0.0, 1.0},                                            {-0.0, 1.0},
    {1.0, 0x1.5bf0a8b145769p+1},                          {-1.0, 0x1.78b56362cef38p-2},
    {0x1p-30, 0x1.0000000400000p+0},                      {-0x1p-30, 0x1.fffffff800000p-1},
    // Both within 0.0006 units of a midpoint between two doubles, where a
    // library exponential good to 0.501 units goes the other way.
    {0x1.0635cap-10, 0x1.004195d7c895fp+0},               {0x1.0668dp-10, 0x1.0041a29c8d803p+0},
    {0x1.62e43p-1, 0x1.000000082e308p+1},                 // just above ln 2
    {-0x1.0a2b24p+4, 0x1.fffffe7756e76p-25},              // e^t + 1 near 1 + 2^-24
    {-0x1.2p+5, 0x1.0b6c3afdde064p-52},                   // -36: e^t + 1.0 is still above 1
    {0x1.62e42ep+6, 0x1.ffff082e6c7ffp+127},              // just below ln of the largest float
    {0x1.62e42p+9, 0x1.ffc045693009dp+1023},              // 709.78, near the largest double
    {-0x1.62p+9, 0x1.7c8ab2288c9abp-1022},                // -708, near the smallest normal
    // clang-format on
};

TEST(Exponential, IsTheNearestDouble) {
  for (const ExponentialCase& c : kNearest) {
    EXPECT_EQ(bits(exponential(c.t)), bits(c.expected)) << std::hexfloat << c.t << ": " << exponential(c.t);
  }
}

TEST(Exponential, OverflowsUnderflowsAndPassesNaNOn) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(exponential(709.79), kInf);  // past ln of the largest double, 709.7827...
  EXPECT_EQ(exponential(1e30), kInf);
  EXPECT_EQ(exponential(kInf), kInf);
  EXPECT_EQ(exponential(-746.0), 0.0);
  EXPECT_EQ(exponential(-1e30), 0.0);
  EXPECT_EQ(exponential(-kInf), 0.0);
  EXPECT_GT(exponential(-740.0), 0.0);  // a subnormal, not 0
  EXPECT_LT(exponential(-740.0), std::numeric_limits<double>::min());
  EXPECT_TRUE(std::isnan(exponential(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(exponential(-std::numeric_limits<double>::quiet_NaN())));
}

// Every single-precision value, all 2^32 patterns, through the step of the
// transfer function that takes the exponential: rounded to single precision
// after adding 1, it must give the bits the maths library's exponential
// gives, so that no record changes. About a minute on two threads; ctest
// runs it under the label `slow` (tests/CMakeLists.txt).
//
// Under an emulator, which is ten times slower or more, BPNET_EVERY_NTH_FLOAT
// (an odd number) thins the patterns out to every nth.
TEST(Exponential, DISABLED_EveryFloatGivesTheLibrarysTransferStep) {
  std::uint64_t nth = 1;
  if (const char* text = std::getenv("BPNET_EVERY_NTH_FLOAT")) nth = std::max(1ull, std::strtoull(text, nullptr, 10));
  std::atomic<std::uint64_t> differing{0};
  const auto check = [&differing, nth](std::uint32_t first) {
    std::uint64_t wrong = 0;
    for (std::uint64_t u = first * nth; u <= 0xffffffffu; u += 2 * nth) {
      const double t = std::bit_cast<float>(static_cast<std::uint32_t>(u));
      const float expected = round_to_stored(std::exp(t) + 1.0);
      const float got = round_to_stored(exponential(t) + 1.0);
      if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected)) {
        if (++wrong <= 5) std::printf("t = %a: %a against %a\n", t, double{got}, double{expected});
      }
    }
    differing += wrong;
  };
  std::thread other(check, 1u);
  check(0u);
  other.join();
  EXPECT_EQ(differing.load(), 0u);
}

}  // namespace
