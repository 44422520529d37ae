#include "blockdsp.h"
#include "buffers/vector.h"

// Adds src[i] * leftGain to dst[2i] and src[i] * rightGain to dst[2i+1];
// each product is rounded to float, then added in float. Vectors of kLanes
// frames (each sample repeated, times the gains of its two channels), then
// one frame at a time.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float leftGain, float rightGain) {
  unsigned long i = 0;
#if defined(BLOCKDSP_VECTOR)
  using namespace blockdsp;
  const Vec g = splatPair(leftGain, rightGain);
  for (; i + kLanes <= frames; i += kLanes) {
    Vec first, second;
    doubled(load(src + i), first, second);
    const Vec d0 = add(load(dst + 2 * i), mul(first, g));
    const Vec d1 = add(load(dst + 2 * i + kLanes), mul(second, g));
    store(dst + 2 * i, d0);
    store(dst + 2 * i + kLanes, d1);
  }
#endif
  for (; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i] * leftGain;
    dst[2 * i + 1] = dst[2 * i + 1] + src[i] * rightGain;
  }
}
