#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

// Adds src[i] * leftGain to dst[2i] and src[i] * rightGain to dst[2i+1];
// each product is rounded to float, then added in float.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float leftGain, float rightGain) {
  using namespace blockdsp;
  const Vec left = splat(leftGain);
  const Vec right = splat(rightGain);
  addIntoStereo(
      dst, src, frames,
      [=](const float* s, Vec& first, Vec& second) {
        panned(s, left, right, first, second);
      },
      [=](const float* s, float& l, float& r) {
        l = *s * leftGain;
        r = *s * rightGain;
      });
}
