#include "blockdsp.h"

// dst[k] = dst[k] + src[k] * gain over 2*frames interleaved samples; each
// product is rounded to float, then added in float. Two frames per pass;
// dst may be src.
void DSP_AddS2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  unsigned long i = 0;
  for (; i + 2 <= frames; i += 2) {
    const float l0 = src[2 * i], r0 = src[2 * i + 1];
    const float l1 = src[2 * i + 2], r1 = src[2 * i + 3];
    dst[2 * i] = dst[2 * i] + l0 * gain;
    dst[2 * i + 1] = dst[2 * i + 1] + r0 * gain;
    dst[2 * i + 2] = dst[2 * i + 2] + l1 * gain;
    dst[2 * i + 3] = dst[2 * i + 3] + r1 * gain;
  }
  if (i < frames) {  // an odd last frame
    dst[2 * i] = dst[2 * i] + src[2 * i] * gain;
    dst[2 * i + 1] = dst[2 * i + 1] + src[2 * i + 1] * gain;
  }
}
