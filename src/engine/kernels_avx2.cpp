// The kernels on 256-bit vectors of four doubles, chosen at run time where
// the processor has AVX2 and FMA; compiled into both programs.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/kernels.h"

// clang (the fuzz build) takes the target as an attribute on every function.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

struct Wide {
  using Vec = __m256d;
  static constexpr int kLanes = 4;
  static Vec load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, Vec v) { _mm256_storeu_pd(p, v); }
  static Vec broadcast(double x) { return _mm256_set1_pd(x); }
  static Vec zero() { return _mm256_setzero_pd(); }
  static Vec add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
  static Vec sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
  static Vec div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
  static Vec min(Vec a, Vec b) { return _mm256_min_pd(a, b); }
  static Vec max(Vec a, Vec b) { return _mm256_max_pd(a, b); }
  static Vec negate(Vec a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  static int greater(Vec a, Vec b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)); }
  static int not_a_number(Vec a) { return _mm256_movemask_pd(_mm256_cmp_pd(a, a, _CMP_UNORD_Q)); }
  static Vec where_greater(Vec a, Vec b, Vec yes, Vec no) {
    return _mm256_blendv_pd(no, yes, _mm256_cmp_pd(a, b, _CMP_GT_OQ));
  }
  // Lanes whose 29 lowest bits lie within `margin` of 2^28.
  static int near_midpoint(Vec v, long long margin) {
    const __m256i low = _mm256_and_si256(_mm256_castpd_si256(v), _mm256_set1_epi64x((1LL << 29) - 1));
    const __m256i offset = _mm256_sub_epi64(low, _mm256_set1_epi64x((1LL << 28) - margin));
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), offset),
                                               _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * margin + 1), offset));
    return _mm256_movemask_pd(_mm256_castsi256_pd(inside));
  }
  // p times 2^n for whole n within the exponents of normal doubles.
  static Vec scale(Vec p, Vec n) {
    const __m256i whole = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n));
    const __m256i power = _mm256_slli_epi64(_mm256_add_epi64(whole, _mm256_set1_epi64x(1023)), 52);
    return _mm256_mul_pd(p, _mm256_castsi256_pd(power));
  }
  // Rounded to single precision and widened again.
  static Vec single(Vec v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
  // a * b + c, rounded once.
  static Vec multiply_add(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
  // a / b for single-precision a and b, rounded to single precision: in
  // single precision, on half as wide a vector.
  static Vec divide_single(Vec a, Vec b) {
    return _mm256_cvtps_pd(_mm_div_ps(_mm256_cvtpd_ps(a), _mm256_cvtpd_ps(b)));
  }
  static Vec add_product(Vec sum, Vec a, Vec b) { return single(_mm256_add_pd(_mm256_mul_pd(a, b), sum)); }
  static Vec fused_add_product(Vec sum, Vec a, Vec b) { return single(_mm256_fmadd_pd(a, b, sum)); }
};

}  // namespace

#include "engine/wide_kernels.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

const Kernels kAvx2 = {"avx2", wide_weighted_sums, wide_accumulate_gradients, wide_activate,
                       wide_output_deltas, wide_hidden_deltas};

}  // namespace

const Kernels* avx2_kernels() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &kAvx2 : nullptr; }

#else  // no such set on other processors

#include "engine/kernels.h"

const Kernels* avx2_kernels() { return nullptr; }

#endif
