// The AVX backend of the vector layer (see vector.h): 8 lanes, for builds
// with AVX (the x86-64-v3 copy), and the half-width vectors of the 16-lane
// backend. Included by vector.h and vector_16lane.h only.
#ifndef BLOCKDSP_BUFFERS_VECTOR_AVX_H
#define BLOCKDSP_BUFFERS_VECTOR_AVX_H

#include <immintrin.h>

#include "buffers/vector_sse2.h"

namespace blockdsp {

// _mm256_permute2f128_ps(a, b, kImm): two of the four 128-bit halves of a
// and b. Where AVX-512VL is on (the x86-64-v4 copy, whose short blocks run
// the 8-lane kernels), GCC gives that intrinsic an EVEX form (vshuff32x4);
// spelled out there, the permute stays the VEX vinsertf128 or vperm2f128
// that GCC makes of it in the x86-64-v3 copy, so that those blocks run that
// copy's instructions, on any CPU with AVX2 too. "x" keeps the operands in the
// registers VEX can name.
template <int kImm>
inline __m256 permuteHalves(__m256 a, __m256 b) {
#if defined(__AVX512VL__) && defined(__GNUC__) && !defined(__clang__)
  __m256 r;
  if constexpr (kImm == 0x20) {
    // The low halves of a and b: GCC's own form of this one elsewhere.
    asm("vinsertf128 $1, %x2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
  } else {
    asm("vperm2f128 %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "i"(kImm));
  }
  return r;
#else
  return _mm256_permute2f128_ps(a, b, kImm);
#endif
}

struct Lanes8 {
  static constexpr unsigned long kLanes = 8;
  // Up to L2 size the vector loops beat the C library's fill and move,
  // which pay for choosing a strategy on every call; beyond it those
  // stream better.
  static constexpr unsigned long kInlineMoveLimit = 64 * 1024;
  // The mixing loop stores each half of a pass before it forms the next:
  // with the destination off alignment, forming the whole pass first is
  // slower, and aligned no faster (docs/performance.md).
  static constexpr bool kMixingFormsWholePass = false;
  using Vec = __m256;
  using Half = void;  // none narrower in this backend
  // The 128-bit vectors, in their AVX encoding: their kernels run the
  // blocks shorter than four of these vectors (see withLanes), and after
  // the mixers' last whole vector one of them takes four of the up to
  // seven frames left, which leaves no more to go one at a time than in
  // the 4-lane backend's loops.
  using Narrow = Lanes4;

  static Vec load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
  static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
  static Vec splat(float x) { return _mm256_set1_ps(x); }
  static Vec zeros() { return _mm256_setzero_ps(); }

  static Vec accumulate(Vec d, Vec x) { return _mm256_add_ps(d, x); }

  // s0 s0 .. s3 s3 and s4 s4 .. s7 s7. (A lane-crossing permute, or a
  // broadcast of each half and an in-lane permute, take fewer shuffles, but
  // are slower on cores where these four issue on two ports.)
  static void doubled(Vec s, Vec& first, Vec& second) {
    const Vec lo = _mm256_unpacklo_ps(s, s);  // s0 s0 s1 s1 | s4 s4 s5 s5
    const Vec hi = _mm256_unpackhi_ps(s, s);  // s2 s2 s3 s3 | s6 s6 s7 s7
    first = permuteHalves<0x20>(lo, hi);
    second = permuteHalves<0x31>(lo, hi);
  }

  // The samples s from src, s * left and s * right, interleaved: s0*l s0*r
  // .. s3*l s3*r, then s4*l s4*r .. s7*l s7*r.
  static void panned(const float* src, Vec left, Vec right, Vec& first,
                     Vec& second) {
    const Vec s = load(src);
    const Vec l = mul(s, left);
    const Vec r = mul(s, right);
    const Vec lo = _mm256_unpacklo_ps(l, r);  // l0 r0 l1 r1 | l4 r4 l5 r5
    const Vec hi = _mm256_unpackhi_ps(l, r);  // l2 r2 l3 r3 | l6 r6 l7 r7
    first = permuteHalves<0x20>(lo, hi);
    second = permuteHalves<0x31>(lo, hi);
  }
};

}  // namespace blockdsp

#endif
