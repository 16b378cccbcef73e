// The kernels on 128-bit vectors of two doubles, on every aarch64 processor
// (Advanced SIMD belongs to its baseline); compiled into both programs.
#if defined(__aarch64__)

#include <arm_neon.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/kernels.h"

namespace {

struct Wide {
  using Vec = float64x2_t;
  static constexpr int kLanes = 2;
  // One bit per lane, lane 0 lowest, from a comparison's all-ones lanes.
  static int lanes_of(uint64x2_t mask) {
    return static_cast<int>((vgetq_lane_u64(mask, 0) & 1U) | (vgetq_lane_u64(mask, 1) & 2U));
  }
  static Vec load(const double* p) { return vld1q_f64(p); }
  static void store(double* p, Vec v) { vst1q_f64(p, v); }
  static Vec broadcast(double x) { return vdupq_n_f64(x); }
  static Vec zero() { return vdupq_n_f64(0.0); }
  static Vec add(Vec a, Vec b) { return vaddq_f64(a, b); }
  static Vec sub(Vec a, Vec b) { return vsubq_f64(a, b); }
  static Vec mul(Vec a, Vec b) { return vmulq_f64(a, b); }
  static Vec div(Vec a, Vec b) { return vdivq_f64(a, b); }
  // The number where one side is a NaN, as the x86 sets give the second.
  static Vec min(Vec a, Vec b) { return vminnmq_f64(a, b); }
  static Vec max(Vec a, Vec b) { return vmaxnmq_f64(a, b); }
  static Vec negate(Vec a) { return vnegq_f64(a); }
  static int greater(Vec a, Vec b) { return lanes_of(vcgtq_f64(a, b)); }
  static int not_a_number(Vec a) { return ~lanes_of(vceqq_f64(a, a)) & 3; }
  static Vec where_greater(Vec a, Vec b, Vec yes, Vec no) { return vbslq_f64(vcgtq_f64(a, b), yes, no); }
  // Lanes whose 29 lowest bits lie within `margin` of 2^28.
  static int near_midpoint(Vec v, long long margin) {
    const uint64x2_t low = vandq_u64(vreinterpretq_u64_f64(v), vdupq_n_u64((1ULL << 29) - 1));
    const uint64x2_t offset = vsubq_u64(low, vdupq_n_u64((1ULL << 28) - static_cast<unsigned long long>(margin)));
    return lanes_of(vcleq_u64(offset, vdupq_n_u64(2 * static_cast<unsigned long long>(margin))));
  }
  // p times 2^n for whole n within the exponents of normal doubles.
  static Vec scale(Vec p, Vec n) {
    const int64x2_t power = vshlq_n_s64(vaddq_s64(vcvtq_s64_f64(n), vdupq_n_s64(1023)), 52);
    return vmulq_f64(p, vreinterpretq_f64_s64(power));
  }
  // Rounded to single precision and widened again.
  static Vec single(Vec v) { return vcvt_f64_f32(vcvt_f32_f64(v)); }
  // a * b + c, rounded once.
  static Vec multiply_add(Vec a, Vec b, Vec c) { return vfmaq_f64(c, a, b); }
  // a / b for single-precision a and b, rounded to single precision: in
  // single precision, on half as wide a vector.
  static Vec divide_single(Vec a, Vec b) { return vcvt_f64_f32(vdiv_f32(vcvt_f32_f64(a), vcvt_f32_f64(b))); }
  static Vec add_product(Vec sum, Vec a, Vec b) { return single(vaddq_f64(vmulq_f64(a, b), sum)); }
  static Vec fused_add_product(Vec sum, Vec a, Vec b) { return single(vfmaq_f64(sum, a, b)); }
};

}  // namespace

#include "engine/wide_kernels.h"

namespace {

const Kernels kNeon = {"neon", wide_weighted_sums, wide_accumulate_gradients, wide_activate,
                       wide_output_deltas, wide_hidden_deltas};

}  // namespace

const Kernels* neon_kernels() { return &kNeon; }

#else  // no such set on other processors

#include "engine/kernels.h"

const Kernels* neon_kernels() { return nullptr; }

#endif
