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
struct AddScaledKernel : SampleKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src, unsigned long n,
                                  float gain) {
    const typename L::Vec g = L::splat(gain);
    forEachSample<L, 2, 2>(
        dst, src, n,
        [g, gain](auto v, const float* d, const float* s) {
          using V = decltype(v);
          return V::add(V::load(d),
                        V::mul(V::load(s), splatFor<L>(v, g, gain)));
        },
        [gain](const float* d, const float* s) { return *d + *s * gain; });
  }
};

inline void addScaled(float* dst, const float* src, unsigned long n,
                      float gain) {
  withLanes<2, AddScaledKernel>(n, dst, src, n, gain);
}

}  // namespace blockdsp

#endif
