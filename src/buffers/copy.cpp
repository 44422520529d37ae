#include <cstring>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct CopyKernel : blockdsp::SampleKernel {
  // Its Half branches at the same count to a short path of its own.
  [[maybe_unused]] static constexpr bool kShortPathOfItsOwn = true;
  template <class L>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long n) {
    if (dst == src) return;
    using namespace blockdsp;
    const auto vectorAt = [](auto v, const float*, const float* s) {
      return decltype(v)::load(s);
    };
    const auto sampleAt = [](const float*, const float* s) { return *s; };
    if (n < kAlignFrom<L>) {
      blockLoops<L, 4>(dst, src, n, vectorAt, sampleAt);
    } else if (n < L::kInlineMoveLimit) {
      forEachSampleRewritable<L, 4>(dst, src, n, vectorAt, sampleAt);
    } else {
      std::memcpy(dst, src, n * sizeof(float));
    }
  }
};

}  // namespace

// A block move of the stored words: NaN payloads, denormals and signed zeros
// arrive unchanged (vector moves do no arithmetic). Blocks up to L2 size are
// moved with vector loads and stores here; larger ones go to memcpy, which
// then picks the best way to stream through memory. Short blocks take the
// shortest way in. Copying a buffer onto itself is a no-op.
void DSP_Copy(float* dst, const float* src, unsigned long n) {
  using namespace blockdsp;
  withLanes<1, CopyKernel>(n, dst, src, n);
}
