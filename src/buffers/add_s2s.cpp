#include "blockdsp.h"
#include "buffers/vector.h"

// dst[k] = dst[k] + src[k] * gain over 2*frames interleaved samples; each
// product is rounded to float, then added in float. Both channels take the
// same gain, so the frames are one run of samples: vectors first, then one
// sample at a time. dst may be src.
void DSP_AddS2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  const unsigned long n = 2 * frames;
  unsigned long i = 0;
#if defined(BLOCKDSP_VECTOR)
  using namespace blockdsp;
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
#endif
  for (; i < n; ++i) dst[i] = dst[i] + src[i] * gain;
}
