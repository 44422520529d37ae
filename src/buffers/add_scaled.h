// The gain accumulate kernel, shared by DSP_Add with a gain (mono or any run
// of samples) and DSP_AddS2S (a stereo run of 2 * frames samples with one
// gain). Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_ADD_SCALED_H
#define BLOCKDSP_BUFFERS_ADD_SCALED_H

#include "buffers/vector.h"

namespace blockdsp {

// dst[i] = dst[i] + (src[i] * gain) for i < n: the product is rounded to
// float, then added in float (never fused: that would skip the product's
// rounding). dst may be src. Vectors first, then one sample at a time.
inline void addScaled(float* dst, const float* src, unsigned long n,
                      float gain) {
  unsigned long i = 0;
  const Vec g = splat(gain);
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const Vec d0 = add(load(dst + i), mul(load(src + i), g));
    const Vec d1 = add(load(dst + i + kLanes), mul(load(src + i + kLanes), g));
    store(dst + i, d0);
    store(dst + i + kLanes, d1);
  }
  if (i + kLanes <= n) {
    store(dst + i, add(load(dst + i), mul(load(src + i), g)));
    i += kLanes;
  }
  for (; i < n; ++i) dst[i] = dst[i] + src[i] * gain;
}

}  // namespace blockdsp

#endif
