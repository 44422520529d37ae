#include <cstring>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct ZeroKernel : blockdsp::SampleKernel {
  // Its Half branches at the same count to a short path of its own.
  [[maybe_unused]] static constexpr bool kShortPathOfItsOwn = true;
  template <class L>
  BLOCKDSP_INLINE static void run(float* buffer, unsigned long n) {
    using namespace blockdsp;
    const auto vectorAt = [](auto v, const float*, const float*) {
      return decltype(v)::zeros();
    };
    const auto sampleAt = [](const float*, const float*) { return 0.0f; };
    if (!BLOCKDSP_RARELY(n >= kAlignFrom<L>)) {
      blockLoops<L, 4>(buffer, buffer, n, vectorAt, sampleAt);
    } else if (n < L::kInlineMoveLimit) {
      forEachSampleRewritable<L, 4>(buffer, buffer, n, vectorAt, sampleAt);
    } else {
      std::memset(buffer, 0, n * sizeof(float));
    }
  }
};

}  // namespace

// A block fill: +0.0f is the all-zero bit pattern. Blocks up to L2 size are
// filled with vector stores here (the C library's fill pays for choosing a
// strategy on every call); larger ones go to memset, which then picks the
// best way to stream to memory. Short blocks take the shortest way in.
void DSP_Zero(float* buffer, unsigned long n) {
  using namespace blockdsp;
  withLanes<1, ZeroKernel>(n, buffer, n);
}
