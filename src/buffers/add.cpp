#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct AddKernel : blockdsp::SampleKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long n) {
    using namespace blockdsp;
    forEachSample<L, 2>(
        dst, src, n,
        [](auto v, const float* d, const float* s) {
          using V = decltype(v);
          return V::add(V::load(d), V::load(s));
        },
        [](const float* d, const float* s) { return *d + *s; });
  }
};

}  // namespace

// dst[i] = dst[i] + src[i] in float; dst may be src. Every sample gets the
// same single addition on the vector and the scalar path.
void DSP_Add(float* dst, const float* src, unsigned long n) {
  using namespace blockdsp;
  withLanes<1, AddKernel>(n, dst, src, n);
}
