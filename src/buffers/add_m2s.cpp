#include "blockdsp.h"
#include "buffers/mono_to_stereo.h"

// Adds mono *s to both dst[2i] and dst[2i+1]: kLanes mono samples, each
// repeated for its two channels, cover two destination vectors.
void DSP_AddM2S(float* dst, const float* src, unsigned long frames) {
  using namespace blockdsp;
  addIntoStereo(
      dst, src, frames,
      [=](const float* s, Vec& first, Vec& second) {
        doubled(load(s), first, second);
      },
      [=](const float* s, float& left, float& right) {
        left = *s;
        right = *s;
      });
}
