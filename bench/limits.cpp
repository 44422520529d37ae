/*
 * Runs loops paced by a dependency chain: each float sample needs the previous output, each
 * integer step the previous x. The float chains return the y passed in when n is 0.
 */
#include "limits.h"

#include <cmath>

namespace limits {

float latencyChain(const double* t, float* out, unsigned long n, double b1,
                   float y) {
  for (unsigned long i = 0; i < n; ++i) {
    // The rounding to float is part of the chain: the next sample uses the rounded output.
    y = static_cast<float>(t[i] - b1 * static_cast<double>(y));
    out[i] = y;
  }
  return y;
}

#if defined(__x86_64__)
// Enables FMA for this function alone; callers must check cpuHasFma() first.
__attribute__((target("fma")))
#endif
float latencyChainFma(const double* t, float* out, unsigned long n, double b1,
                      float y) {
  for (unsigned long i = 0; i < n; ++i) {
    y = static_cast<float>(std::fma(-b1, static_cast<double>(y), t[i]));
    out[i] = y;
  }
  return y;
}

bool cpuHasFma() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

void spinCycles(long n) {
  long x = 0;
  long step = 1;  // in a register: the "r" operand is never an immediate
  for (long i = 0; i < n; ++i) {
#if defined(__x86_64__)
    asm volatile(".rept 100\n\taddq %1, %0\n\t.endr" : "+r"(x) : "r"(step));
#else
    for (int k = 0; k < 100; ++k) asm volatile("" : "+r"(x) : "r"(step));
#endif
  }
}

void spinMultiplies(long n) {
  unsigned long x = 1;  // wraps around: only the latency counts
  unsigned long factor = 3;
  for (long i = 0; i < n; ++i) {
#if defined(__x86_64__)
    asm volatile(".rept 100\n\timulq %1, %0\n\t.endr" : "+r"(x) : "r"(factor));
#else
    for (int k = 0; k < 100; ++k) {
      x *= factor;
      // The empty asm claims to change x, so the compiler cannot fold the hundred multiplies into
      // one.
      asm volatile("" : "+r"(x));
    }
#endif
  }
}

}  // namespace limits
