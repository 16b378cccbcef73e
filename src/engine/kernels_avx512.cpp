// The kernels on 512-bit vectors of eight doubles, chosen at run time where
// the processor has AVX-512; compiled into both programs.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/kernels.h"

// clang (the fuzz build) takes the target as an attribute on every function.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

namespace {

// Every lane. The operations below that GCC 12 offers only on an undefined
// starting vector, which its warnings take for uninitialized, go through
// their masked forms with every lane selected: the same instructions.
constexpr __mmask8 kAll = 0xFF;

struct Wide {
  using Vec = __m512d;
  static constexpr int kLanes = 8;
  static Vec load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, Vec v) { _mm512_storeu_pd(p, v); }
  static Vec broadcast(double x) { return _mm512_set1_pd(x); }
  static Vec zero() { return _mm512_setzero_pd(); }
  static Vec add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
  static Vec sub(Vec a, Vec b) { return _mm512_sub_pd(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
  static Vec div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
  static Vec min(Vec a, Vec b) { return _mm512_mask_min_pd(a, kAll, a, b); }
  static Vec max(Vec a, Vec b) { return _mm512_mask_max_pd(a, kAll, a, b); }
  static Vec negate(Vec a) {
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
  }
  // Rounded to single precision and widened again.
  static Vec single(Vec v) {
    return _mm512_mask_cvtps_pd(v, kAll, _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), kAll, v));
  }
  // a * b + c, rounded once.
  static Vec multiply_add(Vec a, Vec b, Vec c) { return _mm512_fmadd_pd(a, b, c); }
  // a / b for single-precision a and b, rounded to single precision: in
  // single precision, on half as wide a vector.
  static Vec divide_single(Vec a, Vec b) {
    return _mm512_mask_cvtps_pd(a, kAll, _mm256_div_ps(_mm512_mask_cvtpd_ps(_mm256_setzero_ps(), kAll, a),
                                                       _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), kAll, b)));
  }
  static Vec add_product(Vec sum, Vec a, Vec b) { return single(_mm512_add_pd(_mm512_mul_pd(a, b), sum)); }
  static Vec fused_add_product(Vec sum, Vec a, Vec b) { return single(_mm512_fmadd_pd(a, b, sum)); }
  static int greater(Vec a, Vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static int not_a_number(Vec a) { return _mm512_cmp_pd_mask(a, a, _CMP_UNORD_Q); }
  static Vec where_greater(Vec a, Vec b, Vec yes, Vec no) {
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a, b, _CMP_GT_OQ), no, yes);
  }
  // Lanes whose 29 lowest bits lie within `margin` of 2^28.
  static int near_midpoint(Vec v, long long margin) {
    const __m512i low = _mm512_and_si512(_mm512_castpd_si512(v), _mm512_set1_epi64((1LL << 29) - 1));
    const __m512i offset = _mm512_sub_epi64(low, _mm512_set1_epi64((1LL << 28) - margin));
    return _mm512_cmple_epu64_mask(offset, _mm512_set1_epi64(2 * margin));
  }
  // p times 2^n for whole n.
  static Vec scale(Vec p, Vec n) { return _mm512_mask_scalef_pd(p, kAll, p, n); }
};

}  // namespace

#include "engine/wide_kernels.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

const Kernels kAvx512 = {"avx512", wide_weighted_sums, wide_accumulate_gradients, wide_activate,
                         wide_output_deltas, wide_hidden_deltas};

}  // namespace

const Kernels* avx512_kernels() { return __builtin_cpu_supports("avx512f") ? &kAvx512 : nullptr; }

#else  // no such set on other processors

#include "engine/kernels.h"

const Kernels* avx512_kernels() { return nullptr; }

#endif
