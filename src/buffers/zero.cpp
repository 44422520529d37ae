#include <cstring>

#include "blockdsp.h"
#include "buffers/vector.h"

// A block fill: +0.0f is the all-zero bit pattern. Blocks up to L2 size are
// filled with vector stores here (the C library's fill pays for choosing a
// strategy on every call); larger ones go to memset, which then picks the
// best way to stream to memory.
void DSP_Zero(float* buffer, unsigned long n) {
  if (n == 0) return;
  using namespace blockdsp;
  if (n < kInlineMoveLimit) {
    const Vec z = zeros();
    unsigned long i = 0;
    for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
      store(buffer + i, z);
      store(buffer + i + kLanes, z);
      store(buffer + i + 2 * kLanes, z);
      store(buffer + i + 3 * kLanes, z);
    }
    for (; i + kLanes <= n; i += kLanes) store(buffer + i, z);
    for (; i < n; ++i) buffer[i] = 0.0f;
    return;
  }
  std::memset(buffer, 0, n * sizeof(float));
}
