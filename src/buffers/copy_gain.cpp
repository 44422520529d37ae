#include "blockdsp.h"
#include "buffers/vector.h"

// dst[i] = src[i] * gain in float. Each element is read before its own
// index is written, so dst may be src. Vectors first, then one sample at a
// time.
void DSP_Copy(float* dst, const float* src, unsigned long n, float gain) {
  using namespace blockdsp;
  unsigned long i = 0;
  const Vec g = splat(gain);
  for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
    const Vec d0 = mul(load(src + i), g);
    const Vec d1 = mul(load(src + i + kLanes), g);
    const Vec d2 = mul(load(src + i + 2 * kLanes), g);
    const Vec d3 = mul(load(src + i + 3 * kLanes), g);
    store(dst + i, d0);
    store(dst + i + kLanes, d1);
    store(dst + i + 2 * kLanes, d2);
    store(dst + i + 3 * kLanes, d3);
  }
  for (; i + kLanes <= n; i += kLanes) store(dst + i, mul(load(src + i), g));
  for (; i < n; ++i) dst[i] = src[i] * gain;
}
