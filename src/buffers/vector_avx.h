// The AVX backend of the vector layer (see vector.h): 8 lanes. Included by
// vector.h only.
#ifndef BLOCKDSP_BUFFERS_VECTOR_AVX_H
#define BLOCKDSP_BUFFERS_VECTOR_AVX_H

#include <immintrin.h>

namespace blockdsp {

constexpr unsigned long kLanes = 8;
// Up to L2 size the vector loops beat the C library's fill and move, which
// pay for choosing a strategy on every call; beyond it those stream better.
constexpr unsigned long kInlineMoveLimit = 64 * 1024;
using Vec = __m256;

inline Vec load(const float* p) { return _mm256_loadu_ps(p); }
inline void store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
inline Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
inline Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
inline Vec splat(float x) { return _mm256_set1_ps(x); }
inline Vec zeros() { return _mm256_setzero_ps(); }

// s0 s0 .. s3 s3 and s4 s4 .. s7 s7.
inline void doubled(Vec s, Vec& first, Vec& second) {
  const Vec lo = _mm256_unpacklo_ps(s, s);  // s0 s0 s1 s1 | s4 s4 s5 s5
  const Vec hi = _mm256_unpackhi_ps(s, s);  // s2 s2 s3 s3 | s6 s6 s7 s7
  first = _mm256_permute2f128_ps(lo, hi, 0x20);
  second = _mm256_permute2f128_ps(lo, hi, 0x31);
}

// a0 b0 .. a3 b3 and a4 b4 .. a7 b7.
inline void interleaved(Vec a, Vec b, Vec& first, Vec& second) {
  const Vec lo = _mm256_unpacklo_ps(a, b);  // a0 b0 a1 b1 | a4 b4 a5 b5
  const Vec hi = _mm256_unpackhi_ps(a, b);  // a2 b2 a3 b3 | a6 b6 a7 b7
  first = _mm256_permute2f128_ps(lo, hi, 0x20);
  second = _mm256_permute2f128_ps(lo, hi, 0x31);
}

}  // namespace blockdsp

#endif
