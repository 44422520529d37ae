// The widest float vector the build targets, with the few operations the
// buffer kernels need: 8 lanes with AVX, 4 with SSE2, none without (the
// kernels then run their one-sample-at-a-time loops only; BLOCKDSP_VECTOR is
// defined when there are vectors). Lane arithmetic is the same IEEE
// single-precision operation as the scalar code's, in the caller's rounding
// mode, so a sample gets the same bits on either path. Loads and stores are
// unaligned: callers' buffers may start anywhere. Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_VECTOR_H
#define BLOCKDSP_BUFFERS_VECTOR_H

#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blockdsp {

#if defined(__AVX__)
#define BLOCKDSP_VECTOR 1
constexpr unsigned long kLanes = 8;
using Vec = __m256;
inline Vec load(const float* p) { return _mm256_loadu_ps(p); }
inline void store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
inline Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
inline Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
inline Vec splat(float g) { return _mm256_set1_ps(g); }
inline Vec zeros() { return _mm256_setzero_ps(); }
// kLanes mono samples as two vectors holding each sample twice:
// s0 s0 .. s3 s3 and s4 s4 .. s7 s7.
inline void doubled(Vec s, Vec& first, Vec& second) {
  const Vec lo = _mm256_unpacklo_ps(s, s);  // s0 s0 s1 s1 | s4 s4 s5 s5
  const Vec hi = _mm256_unpackhi_ps(s, s);  // s2 s2 s3 s3 | s6 s6 s7 s7
  first = _mm256_permute2f128_ps(lo, hi, 0x20);
  second = _mm256_permute2f128_ps(lo, hi, 0x31);
}
// Two vectors of kLanes samples as two vectors of alternating pairs:
// a0 b0 .. a3 b3 and a4 b4 .. a7 b7.
inline void interleaved(Vec a, Vec b, Vec& first, Vec& second) {
  const Vec lo = _mm256_unpacklo_ps(a, b);  // a0 b0 a1 b1 | a4 b4 a5 b5
  const Vec hi = _mm256_unpackhi_ps(a, b);  // a2 b2 a3 b3 | a6 b6 a7 b7
  first = _mm256_permute2f128_ps(lo, hi, 0x20);
  second = _mm256_permute2f128_ps(lo, hi, 0x31);
}
#elif defined(__SSE2__)
#define BLOCKDSP_VECTOR 1
constexpr unsigned long kLanes = 4;
using Vec = __m128;
inline Vec load(const float* p) { return _mm_loadu_ps(p); }
inline void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
inline Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
inline Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
inline Vec splat(float g) { return _mm_set1_ps(g); }
inline Vec zeros() { return _mm_setzero_ps(); }
// kLanes mono samples as two vectors holding each sample twice:
// s0 s0 s1 s1 and s2 s2 s3 s3.
inline void doubled(Vec s, Vec& first, Vec& second) {
  first = _mm_unpacklo_ps(s, s);
  second = _mm_unpackhi_ps(s, s);
}
// Two vectors of kLanes samples as two vectors of alternating pairs:
// a0 b0 a1 b1 and a2 b2 a3 b3.
inline void interleaved(Vec a, Vec b, Vec& first, Vec& second) {
  first = _mm_unpacklo_ps(a, b);
  second = _mm_unpackhi_ps(a, b);
}
#endif

}  // namespace blockdsp

#endif
