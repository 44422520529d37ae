#include "blockdsp.h"

// dst[i] = dst[i] + (src[i] * gain): the product is rounded to float, then
// added in float. Two samples per pass; dst may be src.
void DSP_Add(float* dst, const float* src, unsigned long n, float gain) {
  unsigned long i = 0;
  for (; i + 2 <= n; i += 2) {
    const float p0 = src[i] * gain;
    const float p1 = src[i + 1] * gain;
    dst[i] = dst[i] + p0;
    dst[i + 1] = dst[i + 1] + p1;
  }
  if (i < n) dst[i] = dst[i] + src[i] * gain;  // an odd last sample
}
