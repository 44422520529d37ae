// The gain accumulate kernel, shared by DSP_Add with a gain (mono or any run
// of samples) and DSP_AddS2S (a stereo run of 2 * frames samples with one
// gain). Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_ADD_SCALED_H
#define BLOCKDSP_BUFFERS_ADD_SCALED_H

#include "buffers/sample_loop.h"

namespace blockdsp {

// dst[i] = dst[i] + (src[i] * gain) for i < n: the product is rounded to
// float, then added in float (never fused: that would skip the product's
// rounding). dst may be src. The destination is aligned from twice the
// usual count on, where that starts to win (docs/performance.md).
inline void addScaled(float* dst, const float* src, unsigned long n,
                      float gain) {
  const Vec g = splat(gain);
  forEachSample<2, 2 * kAlignFrom>(
      dst, src, n,
      [g](const float* d, const float* s) {
        return add(load(d), mul(load(s), g));
      },
      [gain](const float* d, const float* s) { return *d + *s * gain; });
}

}  // namespace blockdsp

#endif
