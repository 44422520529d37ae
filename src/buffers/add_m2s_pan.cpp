#include "blockdsp.h"
#include "buffers/vector.h"

// Adds src[i] * leftGain to dst[2i] and src[i] * rightGain to dst[2i+1];
// each product is rounded to float, then added in float. Vectors of kLanes
// frames, then one frame at a time.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float leftGain, float rightGain) {
  using namespace blockdsp;
  unsigned long i = 0;
  const Vec left = splat(leftGain);
  const Vec right = splat(rightGain);
  for (; i + kLanes <= frames; i += kLanes) {
    // Both products formed on the mono samples, then interleaved.
    const Vec s = load(src + i);
    Vec first, second;
    interleaved(mul(s, left), mul(s, right), first, second);
    const Vec d0 = add(load(dst + 2 * i), first);
    const Vec d1 = add(load(dst + 2 * i + kLanes), second);
    store(dst + 2 * i, d0);
    store(dst + 2 * i + kLanes, d1);
  }
  for (; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i] * leftGain;
    dst[2 * i + 1] = dst[2 * i + 1] + src[i] * rightGain;
  }
}
