#include "blockdsp.h"
#include "buffers/vector.h"

// dst[i] = dst[i] + src[i] in float; dst may be src. Two vectors per pass,
// then whole vectors, then one sample at a time: every sample gets the same
// single addition on each path.
void DSP_Add(float* dst, const float* src, unsigned long n) {
  using namespace blockdsp;
  unsigned long i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const Vec d0 = add(load(dst + i), load(src + i));
    const Vec d1 = add(load(dst + i + kLanes), load(src + i + kLanes));
    store(dst + i, d0);
    store(dst + i + kLanes, d1);
  }
  if (i + kLanes <= n) {
    store(dst + i, add(load(dst + i), load(src + i)));
    i += kLanes;
  }
  for (; i < n; ++i) dst[i] = dst[i] + src[i];
}
