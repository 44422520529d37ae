#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

namespace {

struct AddM2SGainKernel : blockdsp::StereoKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long frames, float gain) {
    using namespace blockdsp;
    const typename L::Vec g = L::splat(gain);
    addIntoStereo<L>(
        dst, src, frames,
        [g, gain](auto v, const float* s, auto& first, auto& second) {
          using V = decltype(v);
          // The products are formed once, then each goes to both channels.
          V::doubled(V::mul(V::load(s), splatFor<L>(v, g, gain)), first,
                     second);
        },
        [gain](const float* s, float& left, float& right) {
          const float p = *s * gain;
          left = p;
          right = p;
        });
  }
};

}  // namespace

// Adds *s * gain to both channels of frame i. The product is rounded to
// float once per frame and the same value goes to both channels, so equal
// channels stay equal.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  using namespace blockdsp;
  withLanes<1, AddM2SGainKernel>(2 * frames, dst, src, frames, gain);
}
