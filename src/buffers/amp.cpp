#include "blockdsp.h"
#include "buffers/vector.h"

// buffer[i] = buffer[i] * gain in float. Vectors first, then one sample at a
// time.
void DSP_Amp(float* buffer, unsigned long n, float gain) {
  using namespace blockdsp;
  unsigned long i = 0;
  const Vec g = splat(gain);
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const Vec b0 = mul(load(buffer + i), g);
    const Vec b1 = mul(load(buffer + i + kLanes), g);
    store(buffer + i, b0);
    store(buffer + i + kLanes, b1);
  }
  if (i + kLanes <= n) {
    store(buffer + i, mul(load(buffer + i), g));
    i += kLanes;
  }
  for (; i < n; ++i) buffer[i] = buffer[i] * gain;
}
