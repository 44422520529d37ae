#include "blockdsp.h"
#include "buffers/vector.h"

// dst[i] = dst[i] + (src[i] * gain): the product is rounded to float, then
// added in float (never fused: that would skip the product's rounding).
// dst may be src. Vectors first, then one sample at a time.
void DSP_Add(float* dst, const float* src, unsigned long n, float gain) {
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
#else
  for (; i + 2 <= n; i += 2) {
    const float p0 = src[i] * gain;
    const float p1 = src[i + 1] * gain;
    dst[i] = dst[i] + p0;
    dst[i + 1] = dst[i + 1] + p1;
  }
#endif
  for (; i < n; ++i) dst[i] = dst[i] + src[i] * gain;
}
