#include "blockdsp.h"

// dst[i] = src[i] * gain in float. Four samples per pass, each read before
// its own index is written, so dst may be src.
void DSP_Copy(float* dst, const float* src, unsigned long n, float gain) {
  unsigned long i = 0;
  for (; i + 4 <= n; i += 4) {
    const float s0 = src[i], s1 = src[i + 1], s2 = src[i + 2], s3 = src[i + 3];
    dst[i] = s0 * gain;
    dst[i + 1] = s1 * gain;
    dst[i + 2] = s2 * gain;
    dst[i + 3] = s3 * gain;
  }
  for (; i < n; ++i) dst[i] = src[i] * gain;  // the last n mod 4
}
