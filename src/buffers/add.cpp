#include "blockdsp.h"
#include "buffers/sample_loop.h"

// dst[i] = dst[i] + src[i] in float; dst may be src. Every sample gets the
// same single addition on the vector and the scalar path.
void DSP_Add(float* dst, const float* src, unsigned long n) {
  using namespace blockdsp;
  forEachSample<2>(
      dst, src, n,
      [](const float* d, const float* s) { return add(load(d), load(s)); },
      [](const float* d, const float* s) { return *d + *s; });
}
