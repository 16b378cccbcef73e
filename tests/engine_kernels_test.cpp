// The inner loops of every instruction set this processor has against the
// record engine's own functions, value by value: chiefly the transfer
// function, whose exponential the wide kernels compute themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/kernels.h"
#include "network/rounding.h"
#include "network/transfer.h"

namespace {

std::vector<const Kernels*> every_kernel_set() {
  std::vector<const Kernels*> sets = {&baseline_kernels()};
  if (const Kernels* k = avx2_kernels()) sets.push_back(k);
  if (const Kernels* k = avx512_kernels()) sets.push_back(k);
  if (const Kernels* k = neon_kernels()) sets.push_back(k);
  return sets;
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Sums whose transfer needs e^t for t across [-100, 100] in steps of a few
// hundred units in the last place, plus values at and past every edge.
std::vector<float> sums_to_try(std::uint32_t step) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<float> sums = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 88.0f, -88.0f, 88.72f, -88.72f,
                             88.75f, -88.75f, 80.0f, -80.0f, 80.001f, -80.001f, 1e30f, -1e30f, kInf,
                             -kInf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  for (std::uint32_t u = 0; u <= bits(100.0f); u += step) {
    sums.push_back(std::bit_cast<float>(u));
    sums.push_back(-std::bit_cast<float>(u));
  }
  while (sums.size() % 8 != 0) sums.push_back(0.5f);
  return sums;
}

struct Shape {
  float amplitude;
  std::int16_t symmetric;
  float threshold;
};

TEST(EngineKernels, TransferGivesTheBitsOfTheRecordEngine) {
  const std::vector<float> sums = sums_to_try(997);
  std::vector<double> wide(sums.begin(), sums.end());
  std::vector<double> out(sums.size());
  const Shape shapes[] = {{1.0f, 0, 0.0f}, {1.0f, 1, 0.25f}, {1.7f, 0, -0.5f}, {0.6f, 1, 0.0f}, {-2.0f, 0, 0.0f},
                          {1e-20f, 0, 0.0f}, {3e37f, 1, 0.0f}};  // quotients past the floats, or below the normal ones
  for (const Kernels* kernels : every_kernel_set()) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << kernels->name << " amplitude " << shape.amplitude);
      kernels->activate(wide.data(), shape.threshold, {shape.amplitude, shape.symmetric},
                        static_cast<int>(wide.size()), out.data());
      int wrong = 0;
      for (std::size_t i = 0; i < sums.size() && wrong < 5; ++i) {
        const float x = round_to_stored(double{sums[i]} + double{shape.threshold});
        const float expected = transfer(x, shape.amplitude, shape.symmetric);
        if (bits(round_to_stored(out[i])) != bits(expected)) {
          ++wrong;
          ADD_FAILURE() << "sum " << sums[i] << ": " << out[i] << " against " << expected;
        }
      }
    }
  }
}

TEST(EngineKernels, DeltasGiveTheBitsOfTheRecordEngine) {
  const std::vector<float> ys = sums_to_try(40009);
  std::vector<double> y(ys.begin(), ys.end());
  std::vector<double> other(y.rbegin(), y.rend());
  std::vector<double> out(y.size()), hidden(y.size());
  for (const Kernels* kernels : every_kernel_set()) {
    for (const float amplitude : {1.0f, 1.3f}) {
      SCOPED_TRACE(testing::Message() << kernels->name << " amplitude " << amplitude);
      const int lanes = static_cast<int>(y.size());
      kernels->output_deltas(y.data(), other.data(), amplitude, lanes, out.data());
      kernels->hidden_deltas(y.data(), other.data(), amplitude, lanes, hidden.data());
      for (std::size_t i = 0; i < y.size(); ++i) {
        const float slope = transfer_slope(ys[i], amplitude);
        const float expected_out = round_to_stored((other[i] - y[i]) * double{slope});
        const float expected_hidden = round_to_stored(other[i] * double{slope});
        ASSERT_EQ(bits(round_to_stored(out[i])), bits(expected_out)) << ys[i];
        ASSERT_EQ(bits(round_to_stored(hidden[i])), bits(expected_hidden)) << ys[i];
      }
    }
  }
}

// Values of every magnitude, a few of them infinite or zero, so that sums
// round, overflow, and meet infinity times zero.
std::vector<double> mixed_values(std::size_t n, std::uint32_t seed, bool with_infinity) {
  std::vector<double> values(n);
  std::uint32_t state = seed;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (double& v : values) {
    const std::uint32_t r = next();
    const int exponent = static_cast<int>(r % 64) - 32 + ((r >> 6) % 16 == 0 ? 96 : 0);
    v = std::ldexp(static_cast<double>(next() >> 8) / 16777216.0, exponent) * ((r >> 10) % 2 != 0 ? -1 : 1);
    v = round_to_stored(v);
    if ((r >> 11) % 64 == 0) v = 0.0;
    if (with_infinity && (r >> 17) % 97 == 0) v = (r >> 24) % 2 != 0 ? HUGE_VAL : -HUGE_VAL;
  }
  return values;
}

// Equal bits, or both NaN: which NaN comes out of a sum of two is not fixed
// by the language, and the engine never keeps a NaN it has summed.
bool same(double got, float expected) {
  return std::isnan(got) ? std::isnan(expected) : bits(round_to_stored(got)) == bits(expected);
}

TEST(EngineKernels, WeightedSumsGiveTheBitsOfTheRecordEngine) {
  for (const bool with_infinity : {false, true}) {
    for (const int count : {1, 3, 17, 64}) {
      constexpr int kStride = 120;  // lanes 8 to 120: every width of chunk
      const std::vector<double> rows = mixed_values(static_cast<std::size_t>(count) * kStride, 7u + count, with_infinity);
      const std::vector<double> weight = mixed_values(static_cast<std::size_t>(count), 11u * count, with_infinity);
      std::vector<std::int32_t> index(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) index[static_cast<std::size_t>(k)] = (k * 5 + 3) % count;
      for (const Kernels* kernels : every_kernel_set()) {
        // In one call, or in two, the second continuing the first's sums.
        for (int lanes = 8; lanes <= kStride; lanes += 8) {
          for (const int split : {count, count / 2}) {
            SCOPED_TRACE(testing::Message() << kernels->name << " count " << count << " lanes " << lanes << " split " << split);
            std::vector<double> out(static_cast<std::size_t>(lanes));
            kernels->weighted_sums(rows.data(), kStride, index.data(), weight.data(), split, lanes, out.data(), false);
            if (split < count) {
              kernels->weighted_sums(rows.data(), kStride, index.data() + split, weight.data() + split, count - split,
                                     lanes, out.data(), true);
            }
            for (int p = 0; p < lanes; ++p) {
              float sum = 0.0f;
              for (std::size_t k = 0; k < index.size(); ++k) {
                sum = round_to_stored(weight[k] * rows[static_cast<std::size_t>(index[k] * kStride + p)] + double{sum});
              }
              ASSERT_TRUE(same(out[static_cast<std::size_t>(p)], sum)) << "lane " << p << ": " << out[static_cast<std::size_t>(p)]
                                                                       << " against " << sum;
            }
          }
        }
      }
    }
  }
}

TEST(EngineKernels, GradientSumsGiveTheBitsOfTheRecordEngine) {
  for (const bool with_infinity : {false, true}) {
    for (const int width : {8, 16, 40, 72}) {  // every shape of tile
      for (const int targets : {1, 2, 9, 11}) {
        constexpr int kPairs = 37;
        const std::vector<double> sources = mixed_values(static_cast<std::size_t>(kPairs * width), 3u * width, with_infinity);
        const std::vector<double> delta = mixed_values(static_cast<std::size_t>(targets * kPairs), 5u * targets, with_infinity);
        const std::vector<double> start = mixed_values(static_cast<std::size_t>(targets * width), 13u, false);
        for (const Kernels* kernels : every_kernel_set()) {
          SCOPED_TRACE(testing::Message() << kernels->name << " width " << width << " targets " << targets);
          std::vector<double> g = start;
          kernels->accumulate_gradients(g.data(), delta.data(), kPairs, targets, sources.data(), width, kPairs);
          for (int j = 0; j < targets; ++j) {
            for (int s = 0; s < width; ++s) {
              const std::size_t at = static_cast<std::size_t>(j * width + s);
              float sum = round_to_stored(start[at]);
              for (int p = 0; p < kPairs; ++p) {
                sum = round_to_stored(double{sum} + delta[static_cast<std::size_t>(j * kPairs + p)] *
                                                        sources[static_cast<std::size_t>(p * width + s)]);
              }
              ASSERT_TRUE(same(g[at], sum)) << "row " << j << " column " << s << ": " << g[at] << " against " << sum;
            }
          }
        }
      }
    }
  }
}

// Every single-precision sum whose exponential the wide kernels work out
// themselves. Minutes of work: a slow test, run by CI with the test preset
// "slow" (or by hand: BPNET_SLOW_TESTS=1 unit_tests --gtest_filter='*Slow.*');
// otherwise it skips. Under an emulator BPNET_EVERY_NTH_FLOAT thins the
// sums out to every nth pattern.
TEST(EngineKernelsSlow, TransferOfEveryFloat) {
  if (std::getenv("BPNET_SLOW_TESTS") == nullptr) GTEST_SKIP() << "a slow test: set BPNET_SLOW_TESTS to run it";
  std::uint32_t nth = 1;
  if (const char* text = std::getenv("BPNET_EVERY_NTH_FLOAT")) {
    nth = static_cast<std::uint32_t>(std::clamp(std::strtoul(text, nullptr, 10), 1ul, 1024ul));
  }
  // The records' transfer once per sum, against every wide set (the
  // baseline set is the records' transfer itself).
  std::vector<const Kernels*> sets = every_kernel_set();
  sets.erase(sets.begin());
  if (sets.empty()) GTEST_SKIP() << "no wide kernel set on this processor";
  std::vector<double> in(1 << 16), out(1 << 16);
  std::vector<float> expected(in.size());
  std::uint64_t checked = 0;
  const std::uint32_t stride = static_cast<std::uint32_t>(in.size()) * nth;
  for (std::uint32_t sign = 0; sign < 2; ++sign) {
    for (std::uint32_t u = 0; u <= bits(90.0f); u += stride) {
      for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = std::bit_cast<float>((u + static_cast<std::uint32_t>(i) * nth) | sign << 31);
        expected[i] = transfer(static_cast<float>(in[i]), 1.0f, 0);
      }
      for (const Kernels* kernels : sets) {
        kernels->activate(in.data(), 0.0f, {1.0f, 0}, static_cast<int>(in.size()), out.data());
        for (std::size_t i = 0; i < in.size(); ++i) {
          ASSERT_EQ(bits(round_to_stored(out[i])), bits(expected[i])) << kernels->name << " " << in[i];
        }
      }
      checked += in.size();
    }
  }
  std::printf("%llu sums, each through %zu kernel sets\n", static_cast<unsigned long long>(checked), sets.size());
}

}  // namespace
