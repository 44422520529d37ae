#include <cstring>
#include <type_traits>

#include "blockdsp.h"
#include "buffers/sample_loop.h"

namespace {

struct CopyKernel {
  // With kWide, L is a wide backend's Half, and the blocks from the Half's
  // alignment count on go to the wide backend's kernel, out of line as in
  // withLanes. That branch comes where the Half's short paths end, so the
  // shorter blocks run the Half's own instructions with no compare before
  // them.
  template <class L, bool kWide = false>
  BLOCKDSP_INLINE static void run(float* dst, const float* src,
                                  unsigned long n) {
    if (dst == src) return;
    using namespace blockdsp;
    const auto vectorAt = [](auto v, const float*, const float* s) {
      return decltype(v)::load(s);
    };
    const auto sampleAt = [](const float*, const float* s) { return *s; };
    // Backends that move with their own vectors move short blocks without
    // a loop.
    if constexpr (L::kInlineMoveLimit != 0) {
      if (overlappingVectors<L>(dst, src, n, vectorAt)) return;
    }
    if (fewerThanOneVector<L>(dst, src, n, sampleAt)) return;
    if (n < kAlignFrom<L> / 2 ||
        (L::kInlineMoveLimit == 0 && n < kAlignFrom<L>)) {
      blockLoops<L, 4>(dst, src, n, vectorAt, sampleAt);
    } else if (kWide && n >= kAlignFrom<L>) {
      runWide<CopyKernel, Lanes>(dst, src, n);
    } else if (n >= ownLoopsFrom<L>() && n < ownLoopsUpTo<L>()) {
      forEachSampleRewritable<L, 4>(dst, src, n, vectorAt, sampleAt);
    } else {
      // The count as a value the compiler cannot bound, so that it calls
      // memcpy instead of writing a string move of its own in line.
      std::memcpy(dst, src, unknownToCompiler(n) * sizeof(float));
    }
  }

  // The C library's move is vectorised for the CPU it runs on, with the
  // widest vectors that CPU has: where those are wider than the backend's
  // (the 8-lane loops on a CPU with AVX-512) it moves blocks of up to a
  // few KiB faster, so the short loops stop at half the alignment count,
  // where the 4-lane backend's stop too, and backends without a Half take
  // their own long loops from four times that count only. Once the source and
  // the destination no longer fit a 32 KiB L1 data cache together, it streams
  // better than vector loops (docs/performance.md).
  template <class L>
  static constexpr unsigned long ownLoopsFrom() {
    using namespace blockdsp;
    return std::is_void_v<typename L::Half> ? 4 * kAlignFrom<L> : kAlignFrom<L>;
  }
  template <class L>
  static constexpr unsigned long ownLoopsUpTo() {
    constexpr unsigned long kL1 = 32 * 1024 / (2 * sizeof(float));
    return L::kInlineMoveLimit < kL1 ? L::kInlineMoveLimit : kL1;
  }
};

}  // namespace

// A block move of the stored words: NaN payloads, denormals and signed zeros
// arrive unchanged (vector moves do no arithmetic). Short blocks take the
// shortest way in, the vector loops here; longer ones the C library's
// memcpy, except where this file's own loops beat it (see CopyKernel).
// Copying a buffer onto itself is a no-op.
void DSP_Copy(float* dst, const float* src, unsigned long n) {
  using namespace blockdsp;
  using L = Lanes;
  if constexpr (std::is_void_v<typename L::Half>) {
    CopyKernel::run<L>(dst, src, n);
  } else {
    CopyKernel::run<typename L::Half, true>(dst, src, n);
  }
}
