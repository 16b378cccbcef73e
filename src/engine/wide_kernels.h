// The vector kernels, written once for any vector width. Included only by
// the files of the instruction sets, after their target pragma, each of
// which first defines `Wide`:
//   Vec, kLanes (doubles per vector), load, store, broadcast, zero, and
//   add_product(sum, a, b) = round(a * b + sum) to single precision, held as
//   a double: a double product, a double sum, then the float conversion and
//   back, the very operations of the record engine.
// Everything here has internal linkage, so that no instruction set's copy
// can stand in for another's.
//
//   divide_single(a, b) = round(a / b) to single precision, for a and b
//   single-precision values, worked in single precision: a double holds
//   more than twice the digits of a single, so rounding the quotient to
//   double first and then to single gives the same value as rounding it to
//   single once, and the narrower division is about three times as fast.
//
//   fused_add_product(sum, a, b): the same, with the product and the sum
//   as one fused multiply-add. The product of two single-precision values
//   is exact in double, so the fused form rounds the very sum the separate
//   product and sum round: the two give the same bits wherever no operand
//   and no product is NaN. Where one is, the NaN that comes out may carry
//   another sign (a fused multiply-add picks among NaN operands its own
//   way), and once a sum is NaN it stays NaN; so a tile whose sums end
//   NaN anywhere is worked again with the separate operations.
// Latency: one add_product is a chain of three or four dependent
// instructions, so each loop keeps eight independent running sums in
// registers.

#include "network/exponential.h"

namespace {

template <int N>
inline bool any_not_a_number(const Wide::Vec (&v)[N]) {
  int nan = 0;
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) nan |= Wide::not_a_number(v[i]);
  return nan != 0;
}

template <bool kFused>
inline Wide::Vec step(Wide::Vec sum, Wide::Vec a, Wide::Vec b) {
  if constexpr (kFused) {
    return Wide::fused_add_product(sum, a, b);
  } else {
    return Wide::add_product(sum, a, b);
  }
}

// A accumulators of lanes: one node's running sum per lane, from 0 or,
// continuing, from out. The fused form stores nothing and answers false
// where a sum ends NaN, so that the separate form starts again from the
// same sums.
template <int A, bool kFused>
inline bool sums_chunk(const double* rows, std::size_t row_stride, const std::int32_t* index,
                       const double* weight, int count, double* out, bool continuing) {
  Wide::Vec sum[A];
#pragma GCC unroll 8
  for (int a = 0; a < A; ++a) sum[a] = continuing ? Wide::load(out + a * Wide::kLanes) : Wide::zero();
  for (int k = 0; k < count; ++k) {
    const Wide::Vec w = Wide::broadcast(weight[k]);
    const double* row = rows + static_cast<std::size_t>(index[k]) * row_stride;
#pragma GCC unroll 8
    for (int a = 0; a < A; ++a) sum[a] = step<kFused>(sum[a], w, Wide::load(row + a * Wide::kLanes));
  }
  if (kFused && any_not_a_number(sum)) return false;
#pragma GCC unroll 8
  for (int a = 0; a < A; ++a) Wide::store(out + a * Wide::kLanes, sum[a]);
  return true;
}

template <int A>
inline void sums_chunk(const double* rows, std::size_t row_stride, const std::int32_t* index,
                       const double* weight, int count, double* out, bool continuing) {
  if (!sums_chunk<A, true>(rows, row_stride, index, weight, count, out, continuing)) {
    sums_chunk<A, false>(rows, row_stride, index, weight, count, out, continuing);
  }
}

void wide_weighted_sums(const double* rows, std::size_t row_stride, const std::int32_t* index,
                        const double* weight, int count, int lanes, double* out, bool continuing) {
  int p = 0;
  for (; p + 8 * Wide::kLanes <= lanes; p += 8 * Wide::kLanes) {
    sums_chunk<8>(rows + p, row_stride, index, weight, count, out + p, continuing);
  }
  for (; p + 4 * Wide::kLanes <= lanes; p += 4 * Wide::kLanes) {
    sums_chunk<4>(rows + p, row_stride, index, weight, count, out + p, continuing);
  }
  for (; p + 2 * Wide::kLanes <= lanes; p += 2 * Wide::kLanes) {
    sums_chunk<2>(rows + p, row_stride, index, weight, count, out + p, continuing);
  }
  for (; p < lanes; p += Wide::kLanes) sums_chunk<1>(rows + p, row_stride, index, weight, count, out + p, continuing);
}

// T gradient rows by V vectors of columns, held in registers over every
// pair of the block in order. The fused form leaves the rows as they were
// and answers false where a sum ends NaN.
template <int T, int V, bool kFused>
inline bool gradient_tile(double* g, int width, const double* delta, std::size_t delta_stride,
                          const double* sources, int pairs) {
  Wide::Vec sum[T][V];
  const double* d[T];
#pragma GCC unroll 8
  for (int t = 0; t < T; ++t) {
    d[t] = delta + static_cast<std::size_t>(t) * delta_stride;
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) sum[t][v] = Wide::load(g + t * width + v * Wide::kLanes);
  }
  for (int p = 0; p < pairs; ++p) {
    const double* a = sources + static_cast<std::size_t>(p) * static_cast<std::size_t>(width);
    Wide::Vec x[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) x[v] = Wide::load(a + v * Wide::kLanes);
#pragma GCC unroll 8
    for (int t = 0; t < T; ++t) {
      const Wide::Vec dt = Wide::broadcast(d[t][p]);
#pragma GCC unroll 8
      for (int v = 0; v < V; ++v) sum[t][v] = step<kFused>(sum[t][v], dt, x[v]);
    }
  }
  if constexpr (kFused) {
    bool nan = false;
#pragma GCC unroll 8
    for (int t = 0; t < T; ++t) nan |= any_not_a_number(sum[t]);
    if (nan) return false;
  }
#pragma GCC unroll 8
  for (int t = 0; t < T; ++t) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) Wide::store(g + t * width + v * Wide::kLanes, sum[t][v]);
  }
  return true;
}

template <int T, int V>
inline void gradient_tile(double* g, int width, const double* delta, std::size_t delta_stride,
                          const double* sources, int pairs) {
  if (!gradient_tile<T, V, true>(g, width, delta, delta_stride, sources, pairs)) {
    gradient_tile<T, V, false>(g, width, delta, delta_stride, sources, pairs);
  }
}

void wide_accumulate_gradients(double* g, const double* delta, std::size_t delta_stride, int targets,
                               const double* sources, int width, int pairs) {
  const auto row = [&](int j) { return g + static_cast<std::size_t>(j) * static_cast<std::size_t>(width); };
  const auto deltas = [&](int j) { return delta + static_cast<std::size_t>(j) * delta_stride; };
  int s = 0;
  // Two rows by four vectors while the columns last,
  for (; s + 4 * Wide::kLanes <= width; s += 4 * Wide::kLanes) {
    int j = 0;
    for (; j + 2 <= targets; j += 2) gradient_tile<2, 4>(row(j) + s, width, deltas(j), delta_stride, sources + s, pairs);
    if (j < targets) gradient_tile<1, 4>(row(j) + s, width, deltas(j), delta_stride, sources + s, pairs);
  }
  // then eight rows by one vector.
  for (; s < width; s += Wide::kLanes) {
    int j = 0;
    for (; j + 8 <= targets; j += 8) gradient_tile<8, 1>(row(j) + s, width, deltas(j), delta_stride, sources + s, pairs);
    for (; j + 2 <= targets; j += 2) gradient_tile<2, 1>(row(j) + s, width, deltas(j), delta_stride, sources + s, pairs);
    if (j < targets) gradient_tile<1, 1>(row(j) + s, width, deltas(j), delta_stride, sources + s, pairs);
  }
}

}  // namespace

namespace {

// e^t + 1 rounded to single precision, as the record engine rounds
// exponential(t) + 1.0, for lanes holding single-precision values; the lanes
// it cannot vouch for are marked in `scalar` for the caller, which works
// them out with the record engine's own exponential.
//
// Why the bits are the record engine's. For t within [-80, 88], e = 2^n
// p(r) with n the whole number nearest t log2(e), r = t - n ln 2 (ln 2 in
// two parts, the first with 21 trailing zero bits, so n times it is exact
// and the subtraction from t is exact too), |r| <= 0.35, and p the Taylor
// polynomial of degree 10. Its truncation error is below |r|^11/11! e^|r|,
// under 5e-13 of e^r, 4,500 units in its last place at most; each of its
// terms is formed with a relative error of a few units in the last place
// and the terms sum to at most e^|r| <= e^0.7 times the result, so the
// rounding errors of the reduction and the polynomial stay well below 64
// units more, and the record engine's exponential is within half a unit
// (it gives the double nearest e^t). The scaling by 2^n is exact. So the
// sum e + 1.0 in double lies within 4,600 units in its last place of the
// record engine's sum, and the two round to the
// same single-precision value unless a rounding boundary of single
// precision (a double whose 29 lowest bits are 2^28) lies within that
// distance: such lanes, 2^-14 of them at most, are marked, with a margin of
// 2^14 units. Below -80 both sums are 1.0 (e^t < 2^-115); above 88.75 both
// round past the largest float to infinity; between 88 and 88.75, and for a
// NaN, the lane is marked.
//
// a + b r, for constants a and b.
inline Wide::Vec terms(double a, double b, Wide::Vec r) {
  return Wide::multiply_add(Wide::broadcast(b), r, Wide::broadcast(a));
}

inline Wide::Vec one_plus_exp(Wide::Vec t, int& scalar) {
  constexpr long long kMargin = 1LL << 14;
  const Wide::Vec bounded = Wide::min(Wide::max(t, Wide::broadcast(-80.0)), Wide::broadcast(88.0));
  const Wide::Vec shift = Wide::broadcast(6755399441055744.0);  // 1.5 * 2^52: rounds to a whole number
  const Wide::Vec n = Wide::sub(Wide::multiply_add(bounded, Wide::broadcast(1.4426950408889634), shift), shift);
  const Wide::Vec r =
      Wide::multiply_add(Wide::negate(n), Wide::broadcast(1.90821492927058770002e-10),
                         Wide::multiply_add(Wide::negate(n), Wide::broadcast(6.93147180369123816490e-01), bounded));
  // Estrin's scheme: the terms in pairs, then in fours and eights, which
  // keeps the chain of dependent operations short for a single vector; each
  // product and sum rounded once.
  const Wide::Vec r2 = Wide::mul(r, r);
  const Wide::Vec r4 = Wide::mul(r2, r2);
  const Wide::Vec r8 = Wide::mul(r4, r4);
  const Wide::Vec q0 = terms(1.0, 1.0, r);
  const Wide::Vec q1 = terms(1.0 / 2.0, 1.0 / 6.0, r);
  const Wide::Vec q2 = terms(1.0 / 24.0, 1.0 / 120.0, r);
  const Wide::Vec q3 = terms(1.0 / 720.0, 1.0 / 5040.0, r);
  const Wide::Vec q4 = terms(1.0 / 40320.0, 1.0 / 362880.0, r);
  const Wide::Vec low = Wide::multiply_add(Wide::multiply_add(q3, r2, q2), r4, Wide::multiply_add(q1, r2, q0));
  const Wide::Vec high = Wide::multiply_add(Wide::broadcast(1.0 / 3628800.0), r2, q4);
  const Wide::Vec p = Wide::multiply_add(high, r8, low);
  const Wide::Vec sum = Wide::add(Wide::scale(p, n), Wide::broadcast(1.0));
  const Wide::Vec inf = Wide::broadcast(HUGE_VAL);
  const Wide::Vec d = Wide::where_greater(t, Wide::broadcast(88.75), inf, Wide::single(sum));
  const int overflow = Wide::greater(t, Wide::broadcast(88.75));
  scalar = Wide::not_a_number(t) | (Wide::greater(t, Wide::broadcast(88.0)) & ~overflow) |
            (Wide::near_midpoint(sum, kMargin) & ~overflow);
  return d;
}

void wide_activate(const double* sums, float threshold, TransferSettings shape, int lanes, double* out) {
  const bool unit = shape.amplitude == 1.0f;  // then x / M and M y are x and y exactly
  const Wide::Vec amplitude = Wide::broadcast(shape.amplitude);
  const Wide::Vec bias = Wide::broadcast(threshold);
  const Wide::Vec one = Wide::broadcast(1.0);
  for (int p = 0; p < lanes; p += Wide::kLanes) {
    const Wide::Vec x = Wide::single(Wide::add(Wide::load(sums + p), bias));
    const Wide::Vec t = Wide::negate(unit ? x : Wide::divide_single(x, amplitude));
    int scalar = 0;
    Wide::Vec d = one_plus_exp(t, scalar);
    if (scalar != 0) {
      double ts[Wide::kLanes], ds[Wide::kLanes];
      Wide::store(ts, t);
      Wide::store(ds, d);
      for (int i = 0; i < Wide::kLanes; ++i) {
        if ((scalar >> i & 1) != 0) ds[i] = static_cast<double>(static_cast<float>(exponential(ts[i]) + 1.0));
      }
      d = Wide::load(ds);
    }
    Wide::Vec y = Wide::divide_single(one, d);
    if (shape.symmetric != 0) y = Wide::single(Wide::sub(y, Wide::broadcast(0.5)));
    Wide::store(out + p, unit ? y : Wide::single(Wide::mul(amplitude, y)));
  }
}

// (y/M)(1 - y/M), rounded once.
inline Wide::Vec slope(Wide::Vec y, bool unit, Wide::Vec amplitude) {
  const Wide::Vec ratio = unit ? y : Wide::div(y, amplitude);
  return Wide::single(Wide::mul(ratio, Wide::sub(Wide::broadcast(1.0), ratio)));
}

void wide_output_deltas(const double* y, const double* target, float amplitude, int lanes, double* out) {
  const bool unit = amplitude == 1.0f;
  const Wide::Vec m = Wide::broadcast(amplitude);
  for (int p = 0; p < lanes; p += Wide::kLanes) {
    const Wide::Vec a = Wide::load(y + p);
    Wide::store(out + p, Wide::single(Wide::mul(Wide::sub(Wide::load(target + p), a), slope(a, unit, m))));
  }
}

void wide_hidden_deltas(const double* y, const double* sums, float amplitude, int lanes, double* out) {
  const bool unit = amplitude == 1.0f;
  const Wide::Vec m = Wide::broadcast(amplitude);
  for (int p = 0; p < lanes; p += Wide::kLanes) {
    Wide::store(out + p, Wide::single(Wide::mul(Wide::load(sums + p), slope(Wide::load(y + p), unit, m))));
  }
}

}  // namespace
