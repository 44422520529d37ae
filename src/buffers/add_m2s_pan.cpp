#include "blockdsp.h"

// Adds src[i] * leftGain to dst[2i] and src[i] * rightGain to dst[2i+1];
// each product is rounded to float, then added in float. Two frames per pass.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float leftGain, float rightGain) {
  unsigned long i = 0;
  for (; i + 2 <= frames; i += 2) {
    const float s0 = src[i], s1 = src[i + 1];
    dst[2 * i] = dst[2 * i] + s0 * leftGain;
    dst[2 * i + 1] = dst[2 * i + 1] + s0 * rightGain;
    dst[2 * i + 2] = dst[2 * i + 2] + s1 * leftGain;
    dst[2 * i + 3] = dst[2 * i + 3] + s1 * rightGain;
  }
  if (i < frames) {  // an odd last frame
    dst[2 * i] = dst[2 * i] + src[i] * leftGain;
    dst[2 * i + 1] = dst[2 * i + 1] + src[i] * rightGain;
  }
}
