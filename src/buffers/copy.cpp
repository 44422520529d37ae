#include <cstring>

#include "blockdsp.h"
#include "buffers/vector.h"

// A block move of the stored words: NaN payloads, denormals and signed zeros
// arrive unchanged (vector moves do no arithmetic). Blocks up to L2 size are
// moved with vector loads and stores here; larger ones go to memcpy, which
// then picks the best way to stream through memory. Copying a buffer onto
// itself is a no-op.
void DSP_Copy(float* dst, const float* src, unsigned long n) {
  if (n == 0 || dst == src) return;
  using namespace blockdsp;
  if (n < kInlineMoveLimit) {
    unsigned long i = 0;
    for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
      const Vec a = load(src + i);
      const Vec b = load(src + i + kLanes);
      const Vec c = load(src + i + 2 * kLanes);
      const Vec d = load(src + i + 3 * kLanes);
      store(dst + i, a);
      store(dst + i + kLanes, b);
      store(dst + i + 2 * kLanes, c);
      store(dst + i + 3 * kLanes, d);
    }
    for (; i + kLanes <= n; i += kLanes) store(dst + i, load(src + i));
    for (; i < n; ++i) dst[i] = src[i];
    return;
  }
  std::memcpy(dst, src, n * sizeof(float));
}
