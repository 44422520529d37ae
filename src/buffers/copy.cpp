#include <cstring>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

// A block move of the stored words: NaN payloads, denormals and signed zeros
// arrive unchanged (vector moves do no arithmetic). Blocks up to L2 size are
// moved with vector loads and stores here; larger ones go to memcpy, which
// then picks the best way to stream through memory. Short blocks take the
// shortest way in. Copying a buffer onto itself is a no-op.
void DSP_Copy(float* dst, const float* src, unsigned long n) {
  if (dst == src) return;
  using namespace blockdsp;
  const auto vectorAt = [](const float*, const float* s) { return load(s); };
  const auto sampleAt = [](const float*, const float* s) { return *s; };
  if (n < kAlignFrom) {
    sampleLoops<4, true>(dst, src, n, vectorAt, sampleAt);
  } else if (n < kInlineMoveLimit) {
    forEachSampleRewritable<4>(dst, src, n, vectorAt, sampleAt);
  } else {
    std::memcpy(dst, src, n * sizeof(float));
  }
}
