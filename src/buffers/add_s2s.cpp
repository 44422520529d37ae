#include "blockdsp.h"
#include "buffers/add_scaled.h"

// dst[k] = dst[k] + src[k] * gain over 2*frames interleaved samples. Both
// channels take the same gain, so the frames are one run of samples for the
// gain accumulate. dst may be src.
void DSP_AddS2S(float* dst, const float* src, unsigned long frames,
                float gain) {
  blockdsp::addScaled(dst, src, 2 * frames, gain);
}
