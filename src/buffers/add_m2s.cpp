#include "blockdsp.h"

// Adds mono src[i] to both dst[2i] and dst[2i+1], two frames per pass.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames) {
  unsigned long i = 0;
  for (; i + 2 <= frames; i += 2) {
    const float s0 = src[i], s1 = src[i + 1];
    dst[2 * i] = dst[2 * i] + s0;
    dst[2 * i + 1] = dst[2 * i + 1] + s0;
    dst[2 * i + 2] = dst[2 * i + 2] + s1;
    dst[2 * i + 3] = dst[2 * i + 3] + s1;
  }
  if (i < frames) {  // an odd last frame
    dst[2 * i] = dst[2 * i] + src[i];
    dst[2 * i + 1] = dst[2 * i + 1] + src[i];
  }
}
