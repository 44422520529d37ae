// The 16-lane backend of the vector layer (see vector.h), for x86-64-v4
// (AVX-512). Included by vector.h only.
//
// The vector is a compiler vector of 16 floats, so the kernels and the
// shuffles here are one source that the compiler lowers to 512-bit
// instructions under AVX-512 and to pairs of 256-bit ones otherwise. Two
// operations name instructions, in both forms: the multiply-add, which has
// no portable spelling, and the load of a half vector twice over, which
// the compiler would otherwise build with a shuffle after the load. The
// AVX2 form is a test build of the same
// kernels (BLOCKDSP_WIDE_VECTORS_ON_AVX2), which runs where the 512-bit
// copy cannot.
#ifndef BLOCKDSP_BUFFERS_VECTOR_16LANE_H
#define BLOCKDSP_BUFFERS_VECTOR_16LANE_H

#include <immintrin.h>

#include <cstring>

#include "buffers/vector_avx.h"

#if !defined(__AVX512F__) && !(defined(__AVX2__) && defined(__FMA__))
#error "the 16-lane vector backend needs AVX-512F, or AVX2 and FMA"
#endif

namespace blockdsp {

struct Lanes16 {
  static constexpr unsigned long kLanes = 16;
  // Up to L2 size the vector loops beat the C library's fill and move, which
  // pay for choosing a strategy on every call; beyond it those stream better.
  static constexpr unsigned long kInlineMoveLimit = 64 * 1024;
  // The mixing loop forms a whole pass before its stores: in the model of
  // the two 512-bit ports that overlaps one vector's multiply and permutes
  // with the other's adds.
  static constexpr bool kMixingFormsWholePass = true;
  typedef float Vec __attribute__((vector_size(64)));
  // The 8-lane vectors of the x86-64-v3 copy, whose loops run the blocks
  // too short for these (see sample_loop.h).
  using Half = Lanes8;
  // Short blocks and the mixers' last frames go to the Half, which has one.
  using Narrow = void;

  // Copies of 64 bytes: the compiler emits one unaligned vector move (two
  // without AVX-512).
  static Vec load(const float* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(float* p, Vec v) { std::memcpy(p, &v, sizeof v); }
  static Vec add(Vec a, Vec b) { return a + b; }
  static Vec mul(Vec a, Vec b) { return a * b; }
  static Vec splat(float x) {
    return Vec{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
  }
  static Vec zeros() { return Vec{}; }

  // p[0] .. p[7] twice over: one 32-byte broadcast load, which issues on the
  // load ports alone.
  static Vec repeatedHalf(const float* p) {
#if defined(__AVX512F__)
    // The zero-masking form with every lane selected is the plain broadcast;
    // GCC 12 warns that the unmasked intrinsic reads an uninitialised value.
    return (Vec)_mm512_castpd_ps(_mm512_maskz_broadcast_f64x4(
        0xFF, _mm256_loadu_pd(reinterpret_cast<const double*>(p))));
#else
    typedef float Half __attribute__((vector_size(32)));
    Half h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_shufflevector(h, h, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4,
                                   5, 6, 7);
#endif
  }

  // d + x as fma(x, 1, d): x * 1 is exactly x for every float (signed zeros,
  // denormals, infinities and NaNs included), so the fused form rounds the
  // same exact sum d + x once, with the same flags, and gives the bits of
  // d + x. It issues on the multiply-add units, which leaves the others to
  // the shuffles of the mixing loops.
  static Vec accumulate(Vec d, Vec x) {
#if defined(__AVX512F__)
    return (Vec)_mm512_fmadd_ps((__m512)x, _mm512_set1_ps(1.0f), (__m512)d);
#else
    typedef float Half __attribute__((vector_size(32)));
    const __m256 one = _mm256_set1_ps(1.0f);
    const Half lo = (Half)_mm256_fmadd_ps(
        (__m256)__builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7), one,
        (__m256)__builtin_shufflevector(d, d, 0, 1, 2, 3, 4, 5, 6, 7));
    const Half hi = (Half)_mm256_fmadd_ps(
        (__m256)__builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15),
        one,
        (__m256)__builtin_shufflevector(d, d, 8, 9, 10, 11, 12, 13, 14, 15));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                   12, 13, 14, 15);
#endif
  }

  // v's first `count` lanes (count <= kLanes) to p[0] .. p[count - 1],
  // the rest of the memory untouched: a masked store, which reads nothing
  // and faults on none of the masked-off floats.
  static void storeFirst(float* p, Vec v, unsigned long count) {
#if defined(__AVX512F__)
    _mm512_mask_storeu_ps(p, static_cast<__mmask16>((1u << count) - 1),
                          (__m512)v);
#else
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i n = _mm256_set1_epi32(static_cast<int>(count));
    typedef float Half8 __attribute__((vector_size(32)));
    _mm256_maskstore_ps(
        p, _mm256_cmpgt_epi32(n, lane),
        (__m256)__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7));
    // Only past the first half: p + 8 need not point into any buffer (a
    // count of zero may come with a null pointer).
    if (count > 8) {
      _mm256_maskstore_ps(
          p + 8,
          _mm256_cmpgt_epi32(n, _mm256_add_epi32(lane, _mm256_set1_epi32(8))),
          (__m256)(Half8)__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14,
                                                 15));
    }
#endif
  }

  // s0 s0 .. s7 s7 and s8 s8 .. s15 s15: one lane-crossing permute each.
  static void doubled(Vec s, Vec& first, Vec& second) {
    first = __builtin_shufflevector(s, s, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7);
    second = __builtin_shufflevector(s, s, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12,
                                     13, 13, 14, 14, 15, 15);
  }

  // p0 p8 p1 p9 .. p7 p15: one lane-crossing permute.
  static Vec pairedUp(Vec p) {
    return __builtin_shufflevector(p, p, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13,
                                   6, 14, 7, 15);
  }

  // src[0..15] * left and * right, interleaved. Each half of the samples is
  // loaded twice over (s0 .. s7 s0 .. s7), one multiply by left x8, right x8
  // forms its 16 products, and one lane-crossing permute puts each frame's
  // two products side by side. Two multiplies and two permutes per 16
  // frames, as many as doubling the samples first, but each permute sits
  // between its multiply and its add instead of before both, which schedules
  // better where shuffles have a single port (tools/llvm-mca).
  static void panned(const float* src, Vec left, Vec right, Vec& first,
                     Vec& second) {
    const Vec gains = __builtin_shufflevector(
        left, right, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    first = pairedUp(mul(repeatedHalf(src), gains));
    second = pairedUp(mul(repeatedHalf(src + kLanes / 2), gains));
  }
};

}  // namespace blockdsp

#endif
