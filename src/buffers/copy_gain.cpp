#include "blockdsp.h"
#include "buffers/sample_loop.h"

// dst[i] = src[i] * gain in float. Each element is read before its own
// index is written, so dst may be src. With one load per store, this kernel
// gains from an aligned destination only from twice the usual count on
// (docs/performance.md).
void DSP_Copy(float* dst, const float* src, unsigned long n, float gain) {
  using namespace blockdsp;
  const Vec g = splat(gain);
  forEachSample<4, 2 * kAlignFrom>(
      dst, src, n,
      [g](const float*, const float* s) { return mul(load(s), g); },
      [gain](const float*, const float* s) { return *s * gain; });
}
