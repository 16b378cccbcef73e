#include "network/transfer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "network/rounding.h"
#include "support/network_builder.h"

namespace {

struct TransferCase {
  float x, amplitude;
  std::int16_t symmetric;
  double expected;
};

const TransferCase kTransfers[] = {
    // clang-format off
    {0.0f, 1.0f, 0, 0.5},       {2.0f, 1.0f, 0, 0.880797}, {-2.0f, 1.0f, 0, 0.119203},
    {2.0f, 2.0f, 0, 1.462117},  {0.0f, 1.0f, 1, 0.0},      {2.0f, 1.0f, 1, 0.380797},
    {0.0f, 2.5f, 0, 1.25},      {20.0f, 1.0f, 0, 1.0},     {20.0f, 1.0f, 1, 0.5},
    // clang-format on
};

TEST(Transfer, SigmoidOfAmplitudeAndSymmetry) {
  for (const TransferCase& c : kTransfers) {
    SCOPED_TRACE(testing::Message() << c.x << " M=" << c.amplitude << " sym=" << c.symmetric);
    // To the six places the figures are given in.
    EXPECT_NEAR(transfer(c.x, c.amplitude, c.symmetric), c.expected, 0.5e-6);
  }
  // Above about 16.64 M, e^t + 1 rounds to 1 in single precision: exactly M.
  EXPECT_EQ(transfer(17.0f, 1.0f, 0), 1.0f);
  EXPECT_EQ(transfer(0.0f, 1.0f, 1), 0.0f);
}

TEST(Transfer, RoundsAtEveryNamedStep) {
  // Worked by hand in double with a float rounding after each step.
  const float x = 0.3f;
  const float t = static_cast<float>(-(double{x} / 1.0));
  const float d = static_cast<float>(std::exp(double{t}) + 1.0);
  const float y = static_cast<float>(1.0 / double{d});
  EXPECT_EQ(transfer(x, 1.0f, 0), y);
}

// Whatever NaN a formula ends in, its sign and payload up to how the
// compiler ordered the operands, the stored value is the one quiet NaN, so
// both programs print "nan" alike.
TEST(RoundToStored, AnyNaNIsStoredAsTheOneQuietNaN) {
  const std::uint32_t quiet = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
  volatile double inf = HUGE_VAL, zero = 0.0;
  const double nans[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                         inf - inf, inf * zero, -(inf * zero), std::bit_cast<double>(0x7ff0000000000001ULL)};
  for (const double x : nans) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(round_to_stored(x)), quiet) << std::bit_cast<std::uint64_t>(x);
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(round_to_stored(-0.0)), 0x80000000u);
  EXPECT_EQ(round_to_stored(-HUGE_VAL), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(round_to_stored(1e39), std::numeric_limits<float>::infinity());
}

TEST(TransferSlope, IsTheSameFormulaWhateverTheSymmetry) {
  EXPECT_EQ(transfer_slope(0.5f, 1.0f), 0.25f);
  EXPECT_EQ(transfer_slope(1.0f, 1.0f), 0.0f);
  EXPECT_EQ(transfer_slope(0.25f, 1.0f), 0.1875f);
  EXPECT_EQ(transfer_slope(-0.25f, 1.0f), -0.3125f);
  EXPECT_EQ(transfer_slope(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(transfer_slope(1.0f, 2.0f), 0.25f);
}

TEST(ForwardPass, SumsNewestEdgeFirstAndAddsTheThreshold) {
  Network network;
  make_layers(network, {2, 1});
  connect_fully(network, {0.25f, -0.5f});
  node_at(network, 1, 1).activation = 1.0f;
  node_at(network, 1, 2).activation = 3.0f;
  Node& out = node_at(network, 2, 1);
  out.threshold = 0.125f;
  forward_pass(network, {1.0f, 0});
  // Newest edge first: -0.5 * 3, then 0.25 * 1, then the threshold.
  const float sum = static_cast<float>(static_cast<float>(0.25 * 1.0 + static_cast<float>(-0.5 * 3.0)) + 0.125);
  EXPECT_EQ(out.activation, transfer(sum, 1.0f, 0));
  EXPECT_EQ(node_at(network, 1, 2).activation, 3.0f);  // the input is not touched
}

TEST(ForwardPass, ANodeWithoutEdgesGetsTheTransferOfItsThreshold) {
  Network network;
  make_layers(network, {1, 1});
  node_at(network, 2, 1).threshold = -1.25f;
  forward_pass(network, {1.0f, 0});
  EXPECT_EQ(node_at(network, 2, 1).activation, transfer(-1.25f, 1.0f, 0));
  Network single;
  make_layers(single, {2});
  node_at(single, 1, 1).activation = 0.75f;
  forward_pass(single, {1.0f, 0});
  EXPECT_EQ(node_at(single, 1, 1).activation, 0.75f);
}

}  // namespace
