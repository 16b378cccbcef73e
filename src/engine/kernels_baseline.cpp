// Plain loops for every processor, and the choice among the sets.
#include <cmath>

#include "engine/kernels.h"
#include "network/rounding.h"
#include "network/transfer.h"

namespace {

// For each block of 8 lanes, sums weight[k] times row index[k] over the count edges in order,
// rounding each step to stored precision; lanes must be a multiple of 8. With continuing set, the
// sums start from what out already holds, so a sum over several runs goes on from the run before.
void weighted_sums(const double* rows, std::size_t row_stride, const std::int32_t* index,
                   const double* weight, int count, int lanes, double* out, bool continuing) {
  for (int p = 0; p < lanes; p += 8) {
    double sum[8] = {};
    if (continuing) {
      for (int i = 0; i < 8; ++i) sum[i] = out[p + i];
    }
    for (int k = 0; k < count; ++k) {
      const double w = weight[k];
      const double* row = rows + static_cast<std::size_t>(index[k]) * row_stride + p;
      // Each product is added to the running sum and rounded after every edge, in edge order, so a
      // different order or a single final rounding could give other bits.
      for (int i = 0; i < 8; ++i) sum[i] = round_to_stored(w * row[i] + sum[i]);
    }
    for (int i = 0; i < 8; ++i) out[p + i] = sum[i];
  }
}

// Adds to each of the targets gradient rows, of width columns, the sum over pairs of d[p] times
// source row p, rounded at every pair. For example, with width 16, row 2 starts at g + 32 and its
// deltas at delta + 2 * delta_stride.
void accumulate_gradients(double* g, const double* delta, std::size_t delta_stride, int targets,
                          const double* sources, int width, int pairs) {
  for (int j = 0; j < targets; ++j) {
    double* row = g + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
    const double* d = delta + static_cast<std::size_t>(j) * delta_stride;
    for (int s = 0; s < width; s += 8) {
      double sum[8];
      for (int i = 0; i < 8; ++i) sum[i] = row[s + i];
      for (int p = 0; p < pairs; ++p) {
        const double* a = sources + static_cast<std::size_t>(p) * static_cast<std::size_t>(width) + s;
        for (int i = 0; i < 8; ++i) sum[i] = round_to_stored(sum[i] + d[p] * a[i]);
      }
      for (int i = 0; i < 8; ++i) row[s + i] = sum[i];
    }
  }
}

// The output delta is (target - y) times the transfer slope at y rounded to stored precision, then
// rounded again.
void output_deltas(const double* y, const double* target, float amplitude, int lanes, double* out) {
  for (int p = 0; p < lanes; ++p) {
    const float slope = transfer_slope(round_to_stored(y[p]), amplitude);
    out[p] = round_to_stored((target[p] - y[p]) * double{slope});
  }
}

// The hidden delta takes the back-propagated sum where the output delta takes target - y.
void hidden_deltas(const double* y, const double* sums, float amplitude, int lanes, double* out) {
  for (int p = 0; p < lanes; ++p) {
    const float slope = transfer_slope(round_to_stored(y[p]), amplitude);
    out[p] = round_to_stored(sums[p] * double{slope});
  }
}

// Positional initialisation, so the entries follow the order of the Kernels fields.
const Kernels kBaseline = {"baseline", weighted_sums, accumulate_gradients, activate_each,
                           output_deltas, hidden_deltas};

}  // namespace

void activate_each(const double* sums, float threshold, TransferSettings shape, int lanes, double* out) {
  for (int p = 0; p < lanes; ++p) {
    const float x = round_to_stored(sums[p] + double{threshold});
    out[p] = transfer(x, shape.amplitude, shape.symmetric);
  }
}

const Kernels& baseline_kernels() { return kBaseline; }

// Baseline when asked for; otherwise the widest set allowed: avx512 unless avx2 or neon was asked,
// then avx2 unless neon was asked, then neon. A getter returning null is passed over, so neon
// asked for on x86 ends at baseline.
const Kernels& select_kernels(KernelChoice choice) {
  if (choice == KernelChoice::baseline) return kBaseline;
  if (choice != KernelChoice::avx2 && choice != KernelChoice::neon) {
    if (const Kernels* wide = avx512_kernels()) return *wide;
  }
  if (choice != KernelChoice::neon) {
    if (const Kernels* wide = avx2_kernels()) return *wide;
  }
  if (const Kernels* wide = neon_kernels()) return *wide;
  return kBaseline;
}
