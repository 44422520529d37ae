// The SSE2 backend of the vector layer (see vector.h): 4 lanes, for the
// baseline x86-64 copy, and the 128-bit vectors that take the last few
// frames of the AVX backend's mixers. Included by vector.h and
// vector_avx.h only.
#ifndef BLOCKDSP_BUFFERS_VECTOR_SSE2_H
#define BLOCKDSP_BUFFERS_VECTOR_SSE2_H

#include <emmintrin.h>

namespace blockdsp {

struct Lanes4 {
  static constexpr unsigned long kLanes = 4;
  // 16-byte loops do not beat the C library's fill and move: always use
  // those.
  static constexpr unsigned long kInlineMoveLimit = 0;
  // The mixing loop stores each half of a pass before it forms the next, as
  // the AVX backend does.
  static constexpr bool kMixingFormsWholePass = false;
  using Vec = __m128;
  using Half = void;  // none narrower in this backend
  using Narrow = void;

  static Vec load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
  static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
  static Vec accumulate(Vec d, Vec x) { return _mm_add_ps(d, x); }
  static Vec splat(float x) { return _mm_set1_ps(x); }
  static Vec zeros() { return _mm_setzero_ps(); }

  // s0 s0 s1 s1 and s2 s2 s3 s3.
  static void doubled(Vec s, Vec& first, Vec& second) {
    first = _mm_unpacklo_ps(s, s);
    second = _mm_unpackhi_ps(s, s);
  }

  // The samples s from src, s * left and s * right, interleaved: s0*l s0*r
  // s1*l s1*r, then s2*l s2*r s3*l s3*r.
  static void panned(const float* src, Vec left, Vec right, Vec& first,
                     Vec& second) {
    const Vec s = load(src);
    const Vec l = mul(s, left);
    const Vec r = mul(s, right);
    first = _mm_unpacklo_ps(l, r);
    second = _mm_unpackhi_ps(l, r);
  }
};

}  // namespace blockdsp

#endif
