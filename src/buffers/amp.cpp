/*
 * Scales a buffer in place by handing it to forEachSample as both destination and source; a count
 * of 0 writes nothing.
 */
#include "blockdsp.h"
#include "buffers/sample_loop.h"

// buffer[i] = buffer[i] * gain in float.
void DSP_Amp(float* buffer, unsigned long n, float gain) {
  using namespace blockdsp;
  const Vec g = splat(gain);
  forEachSample<2>(
      buffer, buffer, n,
      [g](const float* b, const float*) { return mul(load(b), g); },
      [gain](const float* b, const float*) { return *b * gain; });
}
