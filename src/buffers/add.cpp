#include "blockdsp.h"

// dst[i] = dst[i] + src[i] in float, four samples per pass; dst may be src.
void DSP_Add(float* dst, const float* src, unsigned long n) {
  unsigned long i = 0;
  for (; i + 4 <= n; i += 4) {
    const float s0 = src[i], s1 = src[i + 1], s2 = src[i + 2], s3 = src[i + 3];
    dst[i] = dst[i] + s0;
    dst[i + 1] = dst[i + 1] + s1;
    dst[i + 2] = dst[i + 2] + s2;
    dst[i + 3] = dst[i + 3] + s3;
  }
  for (; i < n; ++i) dst[i] = dst[i] + src[i];  // the last n mod 4
}
