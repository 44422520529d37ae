// The loop shared by the kernels that write one destination sample per
// counted sample (Zero, Copy, Copy with gain, Add, Add with gain, Amp,
// AddS2S). Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_SAMPLE_LOOP_H
#define BLOCKDSP_BUFFERS_SAMPLE_LOOP_H

#include <cstdint>
#include <type_traits>

#include "buffers/vector.h"

// Hints for GCC and Clang: a branch the short calls do not take, a
// function to inline even where the compiler's size limits would keep it
// out of line (a kernel's body, into its exported function), one to keep
// out of line, and a bound the compiler cannot see. Other compilers go
// without.
#if defined(__GNUC__)
#define BLOCKDSP_RARELY(condition) __builtin_expect(!!(condition), 0)
#define BLOCKDSP_INLINE __attribute__((always_inline))
#define BLOCKDSP_NOINLINE __attribute__((noinline))
#define BLOCKDSP_ASSUME(condition)             \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (0)
#else
#define BLOCKDSP_RARELY(condition) (condition)
#define BLOCKDSP_INLINE
#define BLOCKDSP_NOINLINE
#define BLOCKDSP_ASSUME(condition) \
  do {                             \
  } while (0)
#endif

namespace blockdsp {

// From this count on, a loop first runs the samples before the
// destination's next vector boundary on their own, so that none of its
// vector stores splits a cache line. Shorter runs do not earn that back.
// A backend with a Half aligns from the Half's count: its own loops run
// from there on only (withLanes), and each of its unaligned stores splits
// a line.
template <class L>
constexpr unsigned long alignFrom() {
  if constexpr (std::is_void_v<typename L::Half>) {
    return 32 * L::kLanes;
  } else {
    return 32 * L::Half::kLanes;
  }
}
template <class L>
constexpr unsigned long kAlignFrom = alignFrom<L>();

// The backend N as withLanes runs it for a wider backend's short blocks
// (N is that backend's Narrow): those blocks never reach the alignment
// count, so its loops leave out the branch for it (aligns).
template <class N>
struct ShortBlocks : N {};

// Whether the loops for the backend L align the destination of long blocks.
template <class L>
constexpr bool aligns = true;
template <class N>
constexpr bool aligns<ShortBlocks<N>> = false;

// What a kernel for withLanes provides beyond its run<L>(args...): these
// defaults, or its own (see withLanes).
struct SampleKernel {
  template <class... Args>
  static bool wideSuits(Args...) {
    return true;
  }
};

template <class Kernel, class L, class... Args>
BLOCKDSP_NOINLINE void runWide(Args... args) {
  Kernel::template run<L>(args...);
}

// Below this count a backend with a Narrow runs the Narrow's kernel (see
// withLanes): four of its vectors, one pass of four or two of two. Its own
// kernel would spend most of a shorter call on what follows its one pass
// (the compares, the one vector and up to kLanes - 1 single samples),
// where the Narrow's kernel takes passes of its own. Measured, the two
// cross between 24 and 32 samples (docs/performance.md).
template <class L>
constexpr unsigned long kNarrowBelow = 4 * L::kLanes;

template <class T>
BLOCKDSP_INLINE inline T unknownToCompiler(T v) {
  if constexpr (std::is_integral_v<T>) asm("" : "+r"(v));
  return v;
}

// Runs Kernel::run<L>(args...) with L the build's backend (Lanes), or,
// where that has a Half, with the Half for counts n below kScale *
// kAlignFrom (kScale: the factor of the kernel's own alignment count). So
// the wide loops take over exactly where the Half's kernel leaves its
// short path to align the destination, a rule that needs no figures of
// any one CPU:
// - below, the short blocks run the Half's kernel, compiled as in the
//   Half's own build (the count goes in as a value the compiler knows
//   nothing about, so that it neither drops that kernel's alignment branch
//   nor unrolls its loops for the smaller range), behind one compare and
//   branch like that kernel's own;
// - from it on, a block takes at least four passes of wide vectors, each
//   as much work as two passes of the Half's in half the instructions,
//   also on cores that split a wide vector into two halves; the wide
//   kernel stays out of line, so that its registers and frame cost the
//   short blocks nothing.
// Kernel::wideSuits(args...) false keeps a longer block on the Half, whose
// kernel runs any count, where the wide loops do not suit it. Either way
// each sample gets the same operations: the same bits. (L is a parameter
// so that the branch for a Half is compiled only where there is one.)
//
// Where L has no Half but a Narrow (the 8-lane backend, in its own copy and
// as the 16-lane one's Half), a block shorter than kNarrowBelow runs the
// Narrow's kernel in line, its loops as in the Narrow's own build save the
// alignment branch such a block never takes (ShortBlocks), and a longer
// block L's own kernel. The short blocks so run the 4-lane copy's
// instructions, behind one compare in place of that copy's own first one,
// and leave the 8-lane registers alone: the call then ends without the
// vzeroupper that any use of them needs before the return, and the next
// call's loads are forwarded from 128-bit stores, a cycle sooner than from
// 256-bit ones on the cores measured. On calls of a dozen cycles those
// count (docs/performance.md). The longer blocks take the branch instead.
template <unsigned long kScale, class Kernel, class L = Lanes, class... Args>
BLOCKDSP_INLINE inline void withLanes(unsigned long n, Args... args) {
  if constexpr (!std::is_void_v<typename L::Half>) {
    using H = typename L::Half;
    constexpr bool kHalfHasNarrow = !std::is_void_v<typename H::Narrow>;
    if constexpr (kHalfHasNarrow) {
      // The Half's short blocks first, behind the one compare they take in
      // the Half's own copy, so that they run that copy's instructions.
      if (!BLOCKDSP_RARELY(n >= kNarrowBelow<H>)) {
        return Kernel::template run<ShortBlocks<typename H::Narrow>>(
            unknownToCompiler(args)...);
      }
    }
    // The threshold is tested on a copy of the count that the compiler
    // knows nothing about, so that it compiles the Half's kernel as in the
    // Half's own copy: for any block from kNarrowBelow on.
    if (BLOCKDSP_RARELY(unknownToCompiler(n) >= kScale * kAlignFrom<H>) &&
        Kernel::wideSuits(args...)) {
      return runWide<Kernel, L>(args...);
    }
    if constexpr (kHalfHasNarrow) {
      Kernel::template run<H>(args...);
    } else {
      withLanes<kScale, Kernel, H>(unknownToCompiler(n),
                                   unknownToCompiler(args)...);
    }
  } else if constexpr (!std::is_void_v<typename L::Narrow>) {
    if (BLOCKDSP_RARELY(n >= kNarrowBelow<L>)) {
      return Kernel::template run<L>(args...);
    }
    Kernel::template run<ShortBlocks<typename L::Narrow>>(
        unknownToCompiler(args)...);
  } else {
    Kernel::template run<L>(args...);
  }
}

// A kernel's vector of x for the backend V its loops call with: the one
// splatted before the loops for the kernel's own backend L (g), or, for a
// wide kernel's Half in its remainder, one splatted here.
template <class L, class V>
BLOCKDSP_INLINE inline typename V::Vec splatFor(V, typename L::Vec g, float x) {
  if constexpr (std::is_same_v<L, V>) {
    return g;
  } else {
    return V::splat(x);
  }
}

// The number of floats from p to the next vector-aligned address (0 when p
// is aligned). A pointer that is not even float-aligned gets some head
// below kLanes and keeps working: the stores allow any alignment.
template <class L>
inline unsigned long floatsToVectorBoundary(const float* p) {
  constexpr std::uintptr_t kBytes = L::kLanes * sizeof(float);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
  const unsigned long floats = static_cast<unsigned long>(
      (kBytes - address % kBytes) % kBytes / sizeof(float));
  // Tells the compiler the bound, so that it unrolls the loops over these
  // few samples instead of vectorising them behind run-time checks.
  BLOCKDSP_ASSUME(floats < L::kLanes);
  return floats;
}

// One unrolled pass over kUnroll vectors: all its loads, then all its
// stores, the order the load and store units take best. Spelled out, since
// an array of the pass's vectors would make GCC set up a frame, with two
// pushes, at the entry of every caller: stores that short blocks pay for.
template <class L, unsigned kUnroll, class VectorAt>
inline void unrolledPass(float* d, const float* s, VectorAt vectorAt) {
  static_assert(kUnroll == 2 || kUnroll == 4, "passes of 2 or 4 vectors");
  constexpr unsigned long kLanes = L::kLanes;
  using Vec = typename L::Vec;
  const Vec a = vectorAt(L{}, d, s);
  const Vec b = vectorAt(L{}, d + kLanes, s + kLanes);
  if constexpr (kUnroll == 4) {
    const Vec c = vectorAt(L{}, d + 2 * kLanes, s + 2 * kLanes);
    const Vec e = vectorAt(L{}, d + 3 * kLanes, s + 3 * kLanes);
    L::store(d, a);
    L::store(d + kLanes, b);
    L::store(d + 2 * kLanes, c);
    L::store(d + 3 * kLanes, e);
  } else {
    L::store(d, a);
    L::store(d + kLanes, b);
  }
}

// The vector loops from the first sample on: kUnroll vectors per pass, then
// whole vectors, then (when kSingles) single samples. With kEndAfterPasses
// a block that its passes fill (as hosts' blocks of 2^k samples do) returns
// right after them, on one compare that is not taken, where the loops
// after them would take a branch past each.
template <class L, unsigned kUnroll, bool kSingles,
          bool kEndAfterPasses = false, class VectorAt, class SampleAt>
inline void sampleLoops(float* dst, const float* src, unsigned long n,
                        VectorAt vectorAt, SampleAt sampleAt) {
  constexpr unsigned long kLanes = L::kLanes;
  unsigned long i = 0;
  for (; i + kUnroll * kLanes <= n; i += kUnroll * kLanes) {
    unrolledPass<L, kUnroll>(dst + i, src + i, vectorAt);
  }
  if constexpr (kEndAfterPasses) {
    if (!BLOCKDSP_RARELY(i != n)) return;
  }
  for (; i + kLanes <= n; i += kLanes) {
    L::store(dst + i, vectorAt(L{}, dst + i, src + i));
  }
  if (kSingles) {
    // Fewer than kLanes are left: said, so that the compiler unrolls this
    // loop instead of vectorising it with a frame and checks of its own.
    const unsigned long left = n - i;
    BLOCKDSP_ASSUME(left < kLanes);
    for (unsigned long k = 0; k < left; ++k) {
      dst[i + k] = sampleAt(dst + i + k, src + i + k);
    }
  }
}

// The loops of a block from its first sample on, for the backend L: its
// own (sampleLoops); or, where L has a Half, L's unrolled passes and then
// the Half's loops for the remainder, so that no more samples go one at a
// time than in the Half's own loops.
template <class L, unsigned kUnroll, bool kEndAfterPasses = false,
          class VectorAt, class SampleAt>
inline void blockLoops(float* dst, const float* src, unsigned long n,
                       VectorAt vectorAt, SampleAt sampleAt) {
  if constexpr (std::is_void_v<typename L::Half>) {
    sampleLoops<L, kUnroll, true, kEndAfterPasses>(dst, src, n, vectorAt,
                                                   sampleAt);
  } else {
    constexpr unsigned long kPass = kUnroll * L::kLanes;
    unsigned long i = 0;
    for (; i + kPass <= n; i += kPass) {
      unrolledPass<L, kUnroll>(dst + i, src + i, vectorAt);
    }
    sampleLoops<typename L::Half, kUnroll, true>(dst + i, src + i, n - i,
                                                 vectorAt, sampleAt);
  }
}

// For Zero and Copy in the 8-lane backend: a block shorter than one vector,
// sample by sample, tested right after the overlapping vectors. Otherwise
// such a block reaches the remainder loop only after the compares of every
// longer path, which on a call this short cost more than the samples
// themselves. The 4-lane backends reach their remainder after one or two
// compares, and the 16-lane one gives such a block to its Half (8 lanes,
// this path) or one masked store. True when the block was such a one and
// is done.
template <class L, class SampleAt>
BLOCKDSP_INLINE inline bool fewerThanOneVector(float* dst, const float* src,
                                               unsigned long n,
                                               SampleAt sampleAt) {
  if constexpr (L::kLanes == 8) {
    if (n < L::kLanes) {
      for (unsigned long i = 0; i < n; ++i) {
        dst[i] = sampleAt(dst + i, src + i);
      }
      return true;
    }
  }
  return false;
}

// dst[i] = sampleAt(dst + i, src + i) for i < n, where vectorAt(l, d, s),
// l a backend L, gives L::kLanes results at once, those of sampleAt(d, s)
// .. sampleAt(d + kLanes - 1, s + kLanes - 1) bit for bit. Both read their
// operands at d and s and after only, and each sample is written once,
// after it was read: so in-place use works. src may be dst, or any pointer
// for operations without a source. From kAlignScale * kAlignFrom samples
// on, the head before the destination's first vector boundary goes first,
// one sample at a time (or by the Half's loops, where L has one).
template <class L, unsigned kUnroll, unsigned long kAlignScale = 1,
          class VectorAt, class SampleAt>
inline void forEachSample(float* dst, const float* src, unsigned long n,
                          VectorAt vectorAt, SampleAt sampleAt) {
  unsigned long head = 0;
  if (aligns<L> && BLOCKDSP_RARELY(n >= kAlignScale * kAlignFrom<L>)) {
    head = floatsToVectorBoundary<L>(dst);
    if constexpr (std::is_void_v<typename L::Half>) {
      for (unsigned long i = 0; i < head; ++i) {
        dst[i] = sampleAt(dst + i, src + i);
      }
    } else {
      sampleLoops<typename L::Half, kUnroll, true>(dst, src, head, vectorAt,
                                                   sampleAt);
    }
  }
  // A backend with a Narrow runs only blocks of whole passes and more here
  // (withLanes).
  constexpr bool kEndAfterPasses = !std::is_void_v<typename L::Narrow>;
  blockLoops<L, kUnroll, kEndAfterPasses>(dst + head, src + head, n - head,
                                          vectorAt, sampleAt);
}

// The n / kLanes = 1 to 8 whole vectors of a fill or move, without a
// loop: the first and the last of them (two of each, four of each). Where
// those overlap, they overlap by whole vectors, so that each vector a
// later kernel loads from the block's start still finds its data in one
// store.
template <class L, class VectorAt>
BLOCKDSP_INLINE inline void wholeVectors(float* dst, const float* src,
                                         unsigned long n, VectorAt vectorAt) {
  constexpr unsigned long k = L::kLanes;
  using Vec = typename L::Vec;
  float* const d = dst + n;
  const float* const s = src + n;
  if (n <= 2 * k) {
    const Vec a = vectorAt(L{}, dst, src);
    const Vec b = vectorAt(L{}, d - k, s - k);
    L::store(dst, a);
    L::store(d - k, b);
  } else if (n <= 4 * k) {
    const Vec a = vectorAt(L{}, dst, src);
    const Vec b = vectorAt(L{}, dst + k, src + k);
    const Vec c = vectorAt(L{}, d - 2 * k, s - 2 * k);
    const Vec e = vectorAt(L{}, d - k, s - k);
    L::store(dst, a);
    L::store(dst + k, b);
    L::store(d - 2 * k, c);
    L::store(d - k, e);
  } else {
    unrolledPass<L, 4>(dst, src, vectorAt);
    unrolledPass<L, 4>(d - 4 * k, s - 4 * k, vectorAt);
  }
}

// For operations whose result does not depend on the destination (fill
// and move, with src and dst apart): a block of one to eight vectors
// without a loop, as its last vector, ending at n, and then its whole
// vectors (wholeVectors). The last vector may overlap the whole ones; it
// goes first so that the whole ones are the later stores wherever they
// overlap it. A kernel that reads the block next, by whole vectors from
// its start and then the samples after them, so finds each of its loads in
// one store, the latest to those bytes, which the CPU forwards to the
// load; a load whose bytes come from two stores waits until both have
// left the store buffer. False, and nothing done, for other counts.
template <class L, class VectorAt>
BLOCKDSP_INLINE inline bool overlappingVectors(float* dst, const float* src,
                                               unsigned long n,
                                               VectorAt vectorAt) {
  constexpr unsigned long k = L::kLanes;
  if (n < k || n > 8 * k) return false;
  L::store(dst + n - k, vectorAt(L{}, dst + n - k, src + n - k));
  wholeVectors<L>(dst, src, n - n % k, vectorAt);
  return true;
}

// The same for operations whose result does not depend on the destination
// (fill and move, with src and dst apart), when n >= kLanes: a sample may
// then be written twice with the same value. A first unaligned vector
// covers the destination's head and a last one, ending at n, the
// remainder, so no sample goes on its own.
template <class L, unsigned kUnroll, class VectorAt, class SampleAt>
inline void forEachSampleRewritable(float* dst, const float* src,
                                    unsigned long n, VectorAt vectorAt,
                                    SampleAt) {
  constexpr unsigned long kLanes = L::kLanes;
  const unsigned long head = floatsToVectorBoundary<L>(dst);
  if (head != 0) L::store(dst, vectorAt(L{}, dst, src));
  // Walked by pointer up to the last whole vector, so that the loops and
  // the tail need few registers and the function no frame.
  float* const dLast = dst + (n - kLanes);
  const float* const sLast = src + (n - kLanes);
  float* d = dst + head;
  const float* s = src + head;
  for (unsigned long passes = (n - head) / (kUnroll * kLanes); passes != 0;
       --passes) {
    unrolledPass<L, kUnroll>(d, s, vectorAt);
    d += kUnroll * kLanes;
    s += kUnroll * kLanes;
  }
  for (; d <= dLast; d += kLanes, s += kLanes) L::store(d, vectorAt(L{}, d, s));
  if (d != dLast + kLanes) L::store(dLast, vectorAt(L{}, dLast, sLast));
}

}  // namespace blockdsp

#endif
