#include "blockdsp.h"
#include "buffers/vector.h"

// buffer[i] = buffer[i] * gain in float. Vectors first, then one sample at a
// time.
void DSP_Amp(float* buffer, unsigned long n, float gain) {
  unsigned long i = 0;
#if defined(BLOCKDSP_VECTOR)
  using namespace blockdsp;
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
#else
  for (; i + 4 <= n; i += 4) {
    buffer[i] = buffer[i] * gain;
    buffer[i + 1] = buffer[i + 1] * gain;
    buffer[i + 2] = buffer[i + 2] * gain;
    buffer[i + 3] = buffer[i + 3] * gain;
  }
#endif
  for (; i < n; ++i) buffer[i] = buffer[i] * gain;
}
