#include "blockdsp.h"

// Adds src[i] * gain to both channels of frame i. The product is rounded to
// float once per frame and the same value goes to both channels, so equal
// channels stay equal. Two frames per pass.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  unsigned long i = 0;
  for (; i + 2 <= frames; i += 2) {
    const float p0 = src[i] * gain;
    const float p1 = src[i + 1] * gain;
    dst[2 * i] = dst[2 * i] + p0;
    dst[2 * i + 1] = dst[2 * i + 1] + p0;
    dst[2 * i + 2] = dst[2 * i + 2] + p1;
    dst[2 * i + 3] = dst[2 * i + 3] + p1;
  }
  if (i < frames) {  // an odd last frame
    const float p = src[i] * gain;
    dst[2 * i] = dst[2 * i] + p;
    dst[2 * i + 1] = dst[2 * i + 1] + p;
  }
}
