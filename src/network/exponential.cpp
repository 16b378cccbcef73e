// e^t = 2^k 2^(j/64) e^r, with k 64 + j the whole number nearest t 64/ln 2
// and |r| <= ln 2/128. Every step that matters is carried in two doubles, a
// value and the rounding error left over (about 107 bits), so the result is
// e^t to within about 2^-86 of itself before the one rounding to double:
// it is the double nearest e^t unless e^t lies that close to the midpoint
// of two doubles. No branch on the value: out-of-range arguments are pulled
// in before and sorted out after, so the same steps could run on lanes.
#include "network/exponential.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace {

struct Pair {
  double hi, lo;
};

// a + b exactly.
inline Pair two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  const double a_part = s - b_part;
  return {s, (a - a_part) + (b - b_part)};
}

// a split into two halves of 26 bits each, so that products of halves are
// exact.
inline Pair halves(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double high = c - (c - a);
  return {high, a - high};
}

// a b exactly (no fused multiply-add: the baseline processor has none).
inline Pair two_product(double a, double b) {
  const double p = a * b;
  const Pair x = halves(a);
  const Pair y = halves(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// 2^(j/64), j < 64: the double nearest, and the double nearest the rest
// (from a 60-digit decimal expansion).
constexpr Pair kPowers[64] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};

constexpr double k64OverLn2 = 0x1.71547652b82fep+6;
// ln 2/64 in three parts: the first has 36 significant bits, so that n times
// it is exact for every |n| < 2^17; the second and third hold the rest.
constexpr double kLn2Over64High = 0x1.62e42fefa0000p-7;
constexpr double kLn2Over64Middle = 0x1.cf79abc9e3b3ap-46;
constexpr double kLn2Over64Low = -0x1.ff0342542fc33p-100;

// 2^k for -1022 <= k <= 1023.
inline double power_of_two(std::int64_t k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

}  // namespace

double exponential(double t) {
  // Beyond these e^t is past the largest double or below the smallest
  // subnormal; a NaN is pulled in too, and given back at the end.
  const double x = t > -746.0 ? (t < 710.0 ? t : 710.0) : -746.0;
  const double shift = 0x1.8p52;  // adding it rounds to a whole number
  const double nearest = (x * k64OverLn2 + shift) - shift;
  const auto n = static_cast<std::int64_t>(nearest);

  // r = x - n ln2/64 as a pair. The first product is exact and lies so
  // near x that the subtraction is exact too.
  const double reduced = x - nearest * kLn2Over64High;
  const Pair middle = two_product(nearest, kLn2Over64Middle);
  const Pair r = two_sum(reduced, -middle.hi);
  const double rh = r.hi;
  const double rl = (r.lo - middle.lo) - nearest * kLn2Over64Low;

  // e^r - 1 = r + r^2/2 + r^3/6 + ...: the square and the cube exact or
  // nearly, the terms from r^4/24 (below 2^-34) in one double, which is
  // good to about 2^-86; the degree-10 truncation leaves below 2^-100. The
  // low part of r enters as rl e^rh.
  const Pair square = two_product(rh, rh);
  Pair cube = two_product(rh, square.hi);
  cube.lo += rh * square.lo;
  const double sixth = cube.hi / 6.0;
  const Pair back = two_product(sixth, 6.0);
  const double sixth_lo = ((cube.hi - back.hi) - back.lo + cube.lo) / 6.0;
  const double fourth = square.hi * square.hi;
  const double tail =
      fourth * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh * (1.0 / 40320 +
                                                                       rh * (1.0 / 362880 + rh * (1.0 / 3628800)))))));
  const Pair square_and_cube = two_sum(0.5 * square.hi, sixth);
  const Pair p = two_sum(rh, square_and_cube.hi);
  const double p_lo =
      p.lo + (square_and_cube.lo + (0.5 * square.lo + sixth_lo + tail + rl * (1.0 + rh + 0.5 * square.hi)));

  // 2^(j/64) (1 + p), rounded once.
  const Pair& power = kPowers[n & 63];
  const Pair product = two_product(power.hi, p.hi);
  const Pair sum = two_sum(power.hi, product.hi);
  const double mantissa = sum.hi + (sum.lo + (product.lo + (power.hi * p_lo + (power.lo + power.lo * p.hi))));

  // Times 2^k in two halves, each a normal power of two: exact until the
  // product leaves the normal doubles, where it rounds once.
  const std::int64_t k = n >> 6;
  const std::int64_t first = k >> 1;
  const double e = mantissa * power_of_two(first) * power_of_two(k - first);
  return t == t ? e : t;
}
