#include "blockdsp.h"
#include "buffers/vector.h"

// Adds mono src[i] to both dst[2i] and dst[2i+1]. A vector of kLanes mono
// samples, each repeated for its two channels, covers two destination
// vectors; the last frames go one at a time.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames) {
  using namespace blockdsp;
  unsigned long i = 0;
  for (; i + kLanes <= frames; i += kLanes) {
    Vec first, second;
    doubled(load(src + i), first, second);
    const Vec d0 = add(load(dst + 2 * i), first);
    const Vec d1 = add(load(dst + 2 * i + kLanes), second);
    store(dst + 2 * i, d0);
    store(dst + 2 * i + kLanes, d1);
  }
  for (; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i];
    dst[2 * i + 1] = dst[2 * i + 1] + src[i];
  }
}
