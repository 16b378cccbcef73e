// How training and the error measure choose their engine: the compiled one
// by default, with a choice of inner loops and of threads for tests and
// benchmarks.
#pragma once

enum class KernelChoice {
  automatic,  // the widest the processor has
  baseline,   // plain loops, every processor
  avx2,       // x86-64
  avx512,     // x86-64
  neon,       // aarch64
};

struct EngineOptions {
  bool compiled = true;  // false: always walk the linked records
  int threads = 0;       // 0: chosen from the work per epoch; otherwise 1 or 2
  KernelChoice kernel = KernelChoice::automatic;
  // Bytes the inputs of the whole set may take laid out for the kernels;
  // beyond it each block's inputs are laid out as the block comes, every
  // epoch (for 784 inputs, a few per cent of the epoch's instructions).
  // 2000 pairs of 784 inputs take 26 MB.
  double input_room = 32.0 * 1024 * 1024;
};
