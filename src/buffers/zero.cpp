#include <cstring>

#include "blockdsp.h"

// A block fill: +0.0f is the all-zero bit pattern.
void DSP_Zero(float* buffer, unsigned long n) {
  if (n == 0) return;
  std::memset(buffer, 0, n * sizeof(float));
}
