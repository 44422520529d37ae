#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

namespace {

struct AddM2SKernel : blockdsp::StereoKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long frames) {
    using namespace blockdsp;
    addIntoStereo<L>(
        dst, src, frames,
        [](auto v, const float* s, auto& first, auto& second) {
          using V = decltype(v);
          V::doubled(V::load(s), first, second);
        },
        [](const float* s, float& left, float& right) {
          left = *s;
          right = *s;
        });
  }
};

}  // namespace

// Adds mono *s to both dst[2i] and dst[2i+1]: kLanes mono samples, each
// repeated for its two channels, cover two destination vectors.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames) {
  using namespace blockdsp;
  withLanes<1, AddM2SKernel>(2 * frames, dst, src, frames);
}
