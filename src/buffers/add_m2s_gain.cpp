#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

// Adds *s * gain to both channels of frame i. The product is rounded to
// float once per frame and the same value goes to both channels, so equal
// channels stay equal.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  using namespace blockdsp;
  const Vec g = splat(gain);
  addIntoStereo(
      dst, src, frames,
      [=](const float* s, Vec& first, Vec& second) {
        // The products are formed once, then each goes to both channels.
        doubled(mul(load(s), g), first, second);
      },
      [=](const float* s, float& left, float& right) {
        const float p = *s * gain;
        left = p;
        right = p;
      });
}
