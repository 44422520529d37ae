/*
 * Scales a buffer in place by running the shared sample loop with that buffer as both source and
 * destination.
 */
#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct AmpKernel : blockdsp::SampleKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* buffer, unsigned long n, float gain) {
    using namespace blockdsp;
    const typename L::Vec g = L::splat(gain);
    forEachSample<L, 2>(
        buffer, buffer, n,
        [g, gain](auto v, const float* b, const float*) {
          using V = decltype(v);
          // g fits only the backend L; where L's Half runs the head or remainder, splatFor splats
          // gain afresh, hence both captures.
          return V::mul(V::load(b), splatFor<L>(v, g, gain));
        },
        [gain](const float* b, const float*) { return *b * gain; });
  }
};

}  // namespace

// buffer[i] = buffer[i] * gain in float.
void DSP_Amp(float* buffer, unsigned long n, float gain) {
  using namespace blockdsp;
  withLanes<1, AmpKernel>(n, buffer, n, gain);
}
