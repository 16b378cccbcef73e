// Compiled for baseline x86-64 in every build (see CMakeLists.txt).
#include "app/processor_check.h"

#include <unistd.h>

#include <cstdio>

bool processor_runs_x86_64_v3() {
  // Called from a constructor that may run before the one that fills the
  // processor model in.
  __builtin_cpu_init();
#if defined(__clang__) && __clang_major__ < 16
  // Older clang knows the features, not the levels: these are the ones a
  // processor of the level is first found without.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
#else
  return __builtin_cpu_supports("x86-64-v3");
#endif
}

void stop_unless_supported(bool supported, const char* program) {
  if (supported) return;
  std::fprintf(stderr,
               "%s: this processor lacks the x86-64-v3 instructions (AVX2, FMA, BMI2...) "
               "that %s is built for; use bpnet instead\n",
               program, program);
  // No exit handlers or destructors: they belong to code built for the
  // newer processors.
  _exit(1);
}
