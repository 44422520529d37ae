#include "blockdsp.h"

// buffer[i] = buffer[i] * gain in float, four samples per pass.
void DSP_Amp(float* buffer, unsigned long n, float gain) {
  unsigned long i = 0;
  for (; i + 4 <= n; i += 4) {
    buffer[i] = buffer[i] * gain;
    buffer[i + 1] = buffer[i + 1] * gain;
    buffer[i + 2] = buffer[i + 2] * gain;
    buffer[i + 3] = buffer[i + 3] * gain;
  }
  for (; i < n; ++i) buffer[i] = buffer[i] * gain;  // the last n mod 4
}
