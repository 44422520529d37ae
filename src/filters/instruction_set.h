// The instructions the filter kernels are built for, chosen here alone by
// the compiler's predefined macros; the kernels never test for an
// instruction set themselves, only for what this header provides:
//
//   BLOCKDSP_FILTER_PAIRS   1 where a register holds two doubles (SSE2):
//                           the stereo filter runs both channels in its two
//                           lanes, and the fast loop and its check exist
//                           (fast_biquad.h, float_rounding.h,
//                           checked_run.h); 0 elsewhere, where both
//                           channels take the one-channel step
//   plusProduct(acc, a, x), minusProduct(acc, a, x)
//                           acc + a*x and acc - a*x in double
//   plusProducts, minusProducts (with pairs only)
//                           the same on both lanes of a register of doubles
//   roundsToNearest()       (with pairs only) whether the caller's
//                           rounding mode is round to nearest
//   kFastLoop               whether the processing functions use the fast
//                           loop
//
// Internal: not exported.
#ifndef BLOCKDSP_FILTERS_INSTRUCTION_SET_H
#define BLOCKDSP_FILTERS_INSTRUCTION_SET_H

#include <cmath>

#if defined(__SSE2__)
#define BLOCKDSP_FILTER_PAIRS 1
#include <emmintrin.h>
#if defined(__FMA__)
#include <immintrin.h>
#endif
#else
#define BLOCKDSP_FILTER_PAIRS 0
#endif

namespace blockdsp {

// acc + a*x and acc - a*x for float a and x widened to double. Their product
// needs at most 48 significant bits and stays far inside double's exponent
// range, so it is exact: fusing it into the addition (where the CPU has FMA)
// rounds exactly as the separate multiply and add do, and only saves a step.
inline double plusProduct(double acc, double a, double x) {
#if defined(__FMA__)
  return std::fma(a, x, acc);
#else
  return acc + a * x;
#endif
}
inline double minusProduct(double acc, double a, double x) {
#if defined(__FMA__)
  return std::fma(-a, x, acc);
#else
  return acc - a * x;
#endif
}

#if BLOCKDSP_FILTER_PAIRS

inline __m128d plusProducts(__m128d acc, __m128d a, __m128d x) {
#if defined(__FMA__)
  return _mm_fmadd_pd(a, x, acc);  // exact product: see plusProduct
#else
  return _mm_add_pd(acc, _mm_mul_pd(a, x));
#endif
}
inline __m128d minusProducts(__m128d acc, __m128d a, __m128d x) {
#if defined(__FMA__)
  return _mm_fnmadd_pd(a, x, acc);
#else
  return _mm_sub_pd(acc, _mm_mul_pd(a, x));
#endif
}

// Whether the caller's MXCSR rounds to nearest, the only mode whose
// results the fast loop's rounding nearly always reproduces. Read, never
// written.
inline bool roundsToNearest() {
  constexpr unsigned kRoundingControl = 0x6000;  // bits 13 and 14
  return (_mm_getcsr() & kRoundingControl) == 0;
}

#endif  // BLOCKDSP_FILTER_PAIRS

// Where the fast loop is used. With FMA (the x86-64-v3 copy and later
// ones) it is faster than the exact path in every mode; in the baseline
// copy, whose chain is a multiply and a subtraction, it gains too little
// to pay for the chunks that fail, so that copy keeps the exact path
// alone (docs/performance.md has the figures).
#if defined(__FMA__)
constexpr bool kFastLoop = true;
#else
constexpr bool kFastLoop = false;
#endif

}  // namespace blockdsp

#endif
