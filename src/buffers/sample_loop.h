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

// The vector loops from the first sample on: kUnroll vectors per pass, then
// whole vectors, then (when kSingles) single samples.
template <unsigned kUnroll, bool kSingles, class VectorAt, class SampleAt>
inline void sampleLoops(float* dst, const float* src, unsigned long n,
                        VectorAt vectorAt, SampleAt sampleAt) {
  unsigned long i = 0;
  for (; i + kUnroll * kLanes <= n; i += kUnroll * kLanes) {
    Vec v[kUnroll];
    for (unsigned u = 0; u < kUnroll; ++u) {
      v[u] = vectorAt(dst + i + u * kLanes, src + i + u * kLanes);
    }
    for (unsigned u = 0; u < kUnroll; ++u) store(dst + i + u * kLanes, v[u]);
  }
  for (; i + kLanes <= n; i += kLanes) {
    store(dst + i, vectorAt(dst + i, src + i));
  }
  if (kSingles) {
    for (; i < n; ++i) dst[i] = sampleAt(dst + i, src + i);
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
                                    SampleAt sampleAt) {
  const unsigned long head = floatsToVectorBoundary(dst);
  if (head != 0) store(dst, vectorAt(dst, src));
  sampleLoops<kUnroll, false>(dst + head, src + head, n - head, vectorAt,
                              sampleAt);
  if ((n - head) % kLanes != 0) {
    store(dst + n - kLanes, vectorAt(dst + n - kLanes, src + n - kLanes));
  }
}

}  // namespace blockdsp

#endif
