// The inner loops of the compiled engine, one set per instruction set,
// chosen at run time. Every value is a single-precision value held in a
// double; every sum is rounded to single precision after each term, exactly
// as the record engine rounds it, and runs in the order given.
//
// Lanes are pairs of the current block; lane counts are multiples of 8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_options.h"
#include "network/transfer.h"

struct Kernels {
  const char* name;

  // out[p], p < lanes: from 0 (or, continuing, from out[p] as it is), for
  // k < count in order,
  //   sum = round(weight[k] * rows[index[k] * row_stride + p] + sum).
  // A sum over terms from several arrays of rows runs as one call per
  // array, each after the first continuing.
  void (*weighted_sums)(const double* rows, std::size_t row_stride, const std::int32_t* index,
                        const double* weight, int count, int lanes, double* out, bool continuing);

  // For each target row j < targets and column s < width (a multiple of 8),
  // for p < pairs in order:
  //   g[j * width + s] = round(g[...] + delta[j * delta_stride + p] * sources[p * width + s]).
  void (*accumulate_gradients)(double* g, const double* delta, std::size_t delta_stride, int targets,
                               const double* sources, int width, int pairs);

  // out[p] = transfer(round(sums[p] + threshold)), p < lanes.
  void (*activate)(const double* sums, float threshold, TransferSettings shape, int lanes, double* out);

  // The deltas of the last layer, out[p] = round((target[p] - y[p]) * slope(y[p])),
  // and of a hidden layer, out[p] = round(sums[p] * slope(y[p])).
  void (*output_deltas)(const double* y, const double* target, float amplitude, int lanes, double* out);
  void (*hidden_deltas)(const double* y, const double* sums, float amplitude, int lanes, double* out);
};

// The set for the choice; automatic takes the widest the processor has, and
// a choice the processor lacks falls back to the next narrower one.
const Kernels& select_kernels(KernelChoice choice);

// The activation of every lane, one call of the transfer function each.
void activate_each(const double* sums, float threshold, TransferSettings shape, int lanes, double* out);

// The sets themselves, each present only when this build and processor can
// run it.
const Kernels& baseline_kernels();
const Kernels* avx2_kernels();
const Kernels* avx512_kernels();
const Kernels* neon_kernels();
