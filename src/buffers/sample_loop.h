// The loop shared by the kernels that write one destination sample per
// counted sample (Zero, Copy, Copy with gain, Add, Add with gain, Amp,
// AddS2S). Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_SAMPLE_LOOP_H
#define BLOCKDSP_BUFFERS_SAMPLE_LOOP_H

#include <cstdint>

#include "buffers/vector.h"

// Hints for GCC and Clang: a branch the short calls do not take, and a
// bound the compiler cannot see. Other compilers go without.
#if defined(__GNUC__)
#define BLOCKDSP_RARELY(condition) __builtin_expect(!!(condition), 0)
#define BLOCKDSP_ASSUME(condition)             \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (0)
#else
#define BLOCKDSP_RARELY(condition) (condition)
#define BLOCKDSP_ASSUME(condition) \
  do {                             \
  } while (0)
#endif

namespace blockdsp {

// From this count on, a loop first runs the samples before the
// destination's next vector boundary on their own, so that none of its
// vector stores splits a cache line. Shorter runs do not earn that back.
constexpr unsigned long kAlignFrom = 32 * kLanes;

// The number of floats from p to the next vector-aligned address (0 when p
// is aligned). A pointer that is not even float-aligned gets some head
// below kLanes and keeps working: the stores allow any alignment.
inline unsigned long floatsToVectorBoundary(const float* p) {
  constexpr std::uintptr_t kBytes = kLanes * sizeof(float);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
  const unsigned long floats = static_cast<unsigned long>(
      (kBytes - address % kBytes) % kBytes / sizeof(float));
  // Tells the compiler the bound, so that it unrolls the loops over these
  // few samples instead of vectorising them behind run-time checks.
  BLOCKDSP_ASSUME(floats < kLanes);
  return floats;
}

// One unrolled pass over kUnroll vectors: all its loads, then all its
// stores, the order the load and store units take best. Spelled out, since
// an array of the pass's vectors would make GCC set up a frame, with two
// pushes, at the entry of every caller: stores that short blocks pay for.
template <unsigned kUnroll, class VectorAt>
inline void unrolledPass(float* d, const float* s, VectorAt vectorAt) {
  static_assert(kUnroll == 2 || kUnroll == 4, "passes of 2 or 4 vectors");
  const Vec a = vectorAt(d, s);
  const Vec b = vectorAt(d + kLanes, s + kLanes);
  if constexpr (kUnroll == 4) {
    const Vec c = vectorAt(d + 2 * kLanes, s + 2 * kLanes);
    const Vec e = vectorAt(d + 3 * kLanes, s + 3 * kLanes);
    store(d, a);
    store(d + kLanes, b);
    store(d + 2 * kLanes, c);
    store(d + 3 * kLanes, e);
  } else {
    store(d, a);
    store(d + kLanes, b);
  }
}

// The vector loops from the first sample on: kUnroll vectors per pass, then
// whole vectors, then (when kSingles) single samples.
template <unsigned kUnroll, bool kSingles, class VectorAt, class SampleAt>
inline void sampleLoops(float* dst, const float* src, unsigned long n,
                        VectorAt vectorAt, SampleAt sampleAt) {
  unsigned long i = 0;
  for (; i + kUnroll * kLanes <= n; i += kUnroll * kLanes) {
    unrolledPass<kUnroll>(dst + i, src + i, vectorAt);
  }
  for (; i + kLanes <= n; i += kLanes) {
    store(dst + i, vectorAt(dst + i, src + i));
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

// dst[i] = sampleAt(dst + i, src + i) for i < n, where vectorAt(d, s)
// gives kLanes results at once, those of sampleAt(d, s) ..
// sampleAt(d + kLanes - 1, s + kLanes - 1) bit for bit. Both read their
// operands at d and s and after only, and each sample is written once,
// after it was read: so in-place use works. src may be dst, or any pointer
// for operations without a source. From kAlignAt samples on, the head
// before the destination's first vector boundary goes one at a time.
template <unsigned kUnroll, unsigned long kAlignAt = kAlignFrom, class VectorAt,
          class SampleAt>
inline void forEachSample(float* dst, const float* src, unsigned long n,
                          VectorAt vectorAt, SampleAt sampleAt) {
  unsigned long head = 0;
  if (BLOCKDSP_RARELY(n >= kAlignAt)) {
    head = floatsToVectorBoundary(dst);
    for (unsigned long i = 0; i < head; ++i) {
      dst[i] = sampleAt(dst + i, src + i);
    }
  }
  sampleLoops<kUnroll, true>(dst + head, src + head, n - head, vectorAt,
                             sampleAt);
}

// The same for operations whose result does not depend on the destination
// (fill and move, with src and dst apart), when n >= kLanes: a sample may
// then be written twice with the same value. A first unaligned vector
// covers the destination's head and a last one, ending at n, the
// remainder, so no sample goes on its own.
template <unsigned kUnroll, class VectorAt, class SampleAt>
inline void forEachSampleRewritable(float* dst, const float* src,
                                    unsigned long n, VectorAt vectorAt,
                                    SampleAt) {
  const unsigned long head = floatsToVectorBoundary(dst);
  if (head != 0) store(dst, vectorAt(dst, src));
  // Walked by pointer up to the last whole vector, so that the loops and
  // the tail need few registers and the function no frame.
  float* const dLast = dst + (n - kLanes);
  const float* const sLast = src + (n - kLanes);
  float* d = dst + head;
  const float* s = src + head;
  for (unsigned long passes = (n - head) / (kUnroll * kLanes); passes != 0;
       --passes) {
    unrolledPass<kUnroll>(d, s, vectorAt);
    d += kUnroll * kLanes;
    s += kUnroll * kLanes;
  }
  for (; d <= dLast; d += kLanes, s += kLanes) store(d, vectorAt(d, s));
  if (d != dLast + kLanes) store(dLast, vectorAt(dLast, sLast));
}

}  // namespace blockdsp

#endif
