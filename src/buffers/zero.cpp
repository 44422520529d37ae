#include <cstring>
#include <type_traits>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct ZeroKernel {
  template <class L>
  BLOCKDSP_INLINE static void run(float* buffer, unsigned long n) {
    using namespace blockdsp;
    const auto vectorAt = [](auto v, const float*, const float*) {
      return decltype(v)::zeros();
    };
    const auto sampleAt = [](const float*, const float*) { return 0.0f; };
    // Backends that fill with their own vectors fill short blocks without
    // a loop.
    if constexpr (L::kInlineMoveLimit != 0) {
      if (overlappingVectors<L>(buffer, buffer, n, vectorAt)) return;
    }
    if (fewerThanOneVector<L>(buffer, buffer, n, sampleAt)) return;
    if (!BLOCKDSP_RARELY(n >= kAlignFrom<L>)) {
      if (L::kInlineMoveLimit == 0 || n < kAlignFrom<L> / 2) {
        blockLoops<L, 4>(buffer, buffer, n, vectorAt, sampleAt);
      } else {
        // From where the 4-lane backend takes the C library's fill.
        std::memset(buffer, 0, unknownToCompiler(n) * sizeof(float));
      }
    } else if (n < L::kInlineMoveLimit) {
      forEachSampleRewritable<L, 4>(buffer, buffer, n, vectorAt, sampleAt);
    } else {
      std::memset(buffer, 0, n * sizeof(float));
    }
  }
};

// With a Half (the 16-lane copy) a block of one wide vector or less is one
// masked store. Up to the Half's own blocks without a loop (eight of its
// vectors) and from the end of the wide ones on, it runs the Half's kernel,
// the same stores as in the Half's own build: a fill is bound by the store
// port, which moves as many bytes a cycle in either width, and at 64
// samples the wide vectors measured slower (docs/performance.md). In
// between, the first and last wide vectors, whose overlap covers the rest,
// fill a block without a loop where the Half's kernel would take one.
template <class L>
BLOCKDSP_INLINE inline void zeroWide(float* buffer, unsigned long n) {
  using Half = typename L::Half;
  const auto zeroAt = [](auto v, const float*, const float*) {
    return decltype(v)::zeros();
  };
  if (n <= L::kLanes) {
    L::storeFirst(buffer, L::zeros(), n);
  } else if (n <= 8 * Half::kLanes ||
             !blockdsp::overlappingVectors<L>(buffer, buffer, n, zeroAt)) {
    ZeroKernel::run<Half>(buffer, n);
  }
}

}  // namespace

// A block fill: +0.0f is the all-zero bit pattern. Blocks up to L2 size are
// filled with vector stores here (the C library's fill pays for choosing a
// strategy on every call); larger ones go to memset, which then picks the
// best way to stream to memory. Short blocks take the shortest way in.
void DSP_Zero(float* buffer, unsigned long n) {
  using namespace blockdsp;
  using L = Lanes;
  if constexpr (std::is_void_v<typename L::Half>) {
    ZeroKernel::run<L>(buffer, n);
  } else {
    zeroWide<L>(buffer, n);
  }
}
