#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

// With one load per store, this kernel gains from an aligned destination
// only from twice the usual count on (docs/performance.md).
struct CopyGainKernel : blockdsp::SampleKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src, unsigned long n,
                                  float gain) {
    using namespace blockdsp;
    const typename L::Vec g = L::splat(gain);
    forEachSample<L, 4, 2>(
        dst, src, n,
        [g, gain](auto v, const float*, const float* s) {
          using V = decltype(v);
          return V::mul(V::load(s), splatFor<L>(v, g, gain));
        },
        [gain](const float*, const float* s) { return *s * gain; });
  }
};

}  // namespace

// dst[i] = src[i] * gain in float. Each element is read before its own
// index is written, so dst may be src.
void DSP_Copy(float* dst, const float* src, unsigned long n, float gain) {
  using namespace blockdsp;
  withLanes<2, CopyGainKernel>(n, dst, src, n, gain);
}
