/*
 * Mixes a mono block into an interleaved stereo one with a separate gain per channel: withLanes
 * picks the backend by block size, and the kernel hands addIntoStereo a vector and a scalar way to
 * form the same products.
 */
#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

namespace {

struct AddM2SPanKernel : blockdsp::StereoKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long frames, float leftGain,
                                  float rightGain) {
    using namespace blockdsp;
    const typename L::Vec left = L::splat(leftGain);
    const typename L::Vec right = L::splat(rightGain);
    addIntoStereo<L>(
        dst, src, frames,
        [left, right, leftGain, rightGain](auto v, const float* s, auto& first,
                                           auto& second) {
          decltype(v)::panned(s, splatFor<L>(v, left, leftGain),
                              splatFor<L>(v, right, rightGain), first, second);
        },
        [leftGain, rightGain](const float* s, float& l, float& r) {
          l = *s * leftGain;
          r = *s * rightGain;
        });
  }
};

}  // namespace

// Adds src[i] * leftGain to dst[2i] and src[i] * rightGain to dst[2i+1];
// each product is rounded to float, then added in float.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float leftGain, float rightGain) {
  using namespace blockdsp;
  // The first argument is a count of destination floats, the unit of the thresholds in withLanes:
  // 100 frames are tested as 200, while the kernel itself still receives 100.
  withLanes<1, AddM2SPanKernel>(2 * frames, dst, src, frames, leftGain,
                                rightGain);
}
