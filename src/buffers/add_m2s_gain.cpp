#include "blockdsp.h"
#include "buffers/vector.h"

// Adds src[i] * gain to both channels of frame i. The product is rounded to
// float once per frame and the same value goes to both channels, so equal
// channels stay equal. Vectors of kLanes frames, then one frame at a time.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  using namespace blockdsp;
  unsigned long i = 0;
  const Vec g = splat(gain);
  for (; i + kLanes <= frames; i += kLanes) {
    // The products are formed once, then each goes to both channels.
    Vec first, second;
    doubled(mul(load(src + i), g), first, second);
    const Vec d0 = add(load(dst + 2 * i), first);
    const Vec d1 = add(load(dst + 2 * i + kLanes), second);
    store(dst + 2 * i, d0);
    store(dst + 2 * i + kLanes, d1);
  }
  for (; i < frames; ++i) {
    const float p = src[i] * gain;
    dst[2 * i] = dst[2 * i] + p;
    dst[2 * i + 1] = dst[2 * i + 1] + p;
  }
}
