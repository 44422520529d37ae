#include <cstring>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

// A block fill: +0.0f is the all-zero bit pattern. Blocks up to L2 size are
// filled with vector stores here (the C library's fill pays for choosing a
// strategy on every call); larger ones go to memset, which then picks the
// best way to stream to memory. Short blocks take the shortest way in.
void DSP_Zero(float* buffer, unsigned long n) {
  using namespace blockdsp;
  const auto vectorAt = [](const float*, const float*) { return zeros(); };
  const auto sampleAt = [](const float*, const float*) { return 0.0f; };
  if (!BLOCKDSP_RARELY(n >= kAlignFrom)) {
    sampleLoops<4, true>(buffer, buffer, n, vectorAt, sampleAt);
  } else if (n < kInlineMoveLimit) {
    forEachSampleRewritable<4>(buffer, buffer, n, vectorAt, sampleAt);
  } else {
    std::memset(buffer, 0, n * sizeof(float));
  }
}
