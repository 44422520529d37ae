#include <cstring>

#include "blockdsp.h"

// A block move of the stored words: NaN payloads, denormals and signed zeros
// arrive unchanged. Copying a buffer onto itself is a no-op.
void DSP_Copy(float* dst, const float* src, unsigned long n) {
  if (n == 0 || dst == src) return;
  std::memcpy(dst, src, n * sizeof(float));
}
