#include "blockdsp.h"
#include "buffers/add_scaled.h"

// dst[i] = dst[i] + (src[i] * gain), the product rounded to float, then
// added in float; dst may be src.
void DSP_Add(float* dst, const float* src, unsigned long n, float gain) {
  blockdsp::addScaled(dst, src, n, gain);
}
