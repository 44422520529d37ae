// The instructions the filter kernels are built for, chosen here alone by
// the compiler's predefined macros; the kernels never test for an
// instruction set themselves, nor name an instruction, only what this
// header provides:
//
//   BLOCKDSP_FILTER_PAIRS   1 where a register holds two doubles (SSE2):
//                           the stereo filter runs both channels in its two
//                           lanes, and the fast loop and its check exist
//                           (fast_biquad.h, float_rounding.h,
//                           checked_run.h); 0 elsewhere, where both
//                           channels take the one-channel step
//   plusProduct(acc, a, x), minusProduct(acc, a, x)
//                           acc + a*x and acc - a*x in double
//   kFastLoop               whether the processing functions use the fast
//                           loop
//
// With pairs only, the register operations the kernels are written in,
// each a wrapper of an intrinsic or two (none generates code of its own):
//   DoublePair, FloatPair   two doubles; four floats, the pair in lanes 0
//                           and 1 (lane 0 left or mono, lane 1 right)
//   Words                   four 32-bit (two 64-bit) integers: the bits of
//                           floats or doubles
//   splatPair, pairOf, zeroFloats, zeroDoubles
//                           registers made from values
//   widen, narrow           floats to doubles and back, lane by lane
//   product, plusProducts, minusProducts
//                           a*b, acc + a*x and acc - a*x on both lanes
//   loadSample/storeSample, loadFrame/storeFrame, storeLanes
//                           one float, one frame (two floats), all four
//                           floats of a register, to and from memory
//   wordsOf, doublesOf, splat32, splat64, zeroWords, plus64, equal32,
//   greater32, less32, bitsAnd, bitsOr, bitsXor, byteMask
//                           integer work on the bits
//   roundsToNearest()       whether the caller's rounding mode is round to
//                           nearest
//
// Internal: not exported.
#ifndef BLOCKDSP_FILTERS_INSTRUCTION_SET_H
#define BLOCKDSP_FILTERS_INSTRUCTION_SET_H

#include <cmath>
#include <cstring>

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

using DoublePair = __m128d;  // two doubles: lane 0 left (or mono), 1 right
using FloatPair = __m128;    // four floats, a pair's in lanes 0 and 1
using Words = __m128i;       // the bits of either, as integers

// Every lane x.
inline DoublePair splatPair(double x) { return _mm_set1_pd(x); }
// left and right in lanes 0 and 1, the other two lanes zero.
inline FloatPair pairOf(float left, float right) {
  return _mm_setr_ps(left, right, 0.0f, 0.0f);
}
// Every lane +0.0.
inline FloatPair zeroFloats() { return _mm_setzero_ps(); }
inline DoublePair zeroDoubles() { return _mm_setzero_pd(); }

// Lanes 0 and 1 widened to double (a signalling NaN comes out quiet).
inline DoublePair widen(FloatPair f) { return _mm_cvtps_pd(f); }
// Both lanes rounded to float in the caller's MXCSR, into lanes 0 and 1;
// lanes 2 and 3 zero.
inline FloatPair narrow(DoublePair d) { return _mm_cvtpd_ps(d); }

// a*b on both lanes.
inline DoublePair product(DoublePair a, DoublePair b) {
  return _mm_mul_pd(a, b);
}
// acc + a*x and acc - a*x on both lanes, as plusProduct and minusProduct.
inline DoublePair plusProducts(DoublePair acc, DoublePair a, DoublePair x) {
#if defined(__FMA__)
  return _mm_fmadd_pd(a, x, acc);  // exact product: see plusProduct
#else
  return _mm_add_pd(acc, _mm_mul_pd(a, x));
#endif
}
inline DoublePair minusProducts(DoublePair acc, DoublePair a, DoublePair x) {
#if defined(__FMA__)
  return _mm_fnmadd_pd(a, x, acc);
#else
  return _mm_sub_pd(acc, _mm_mul_pd(a, x));
#endif
}

// One float into lane 0, the others zero. As bits, which keeps the compiler
// from inserting a shuffle to zero the upper lanes that the load has
// already cleared.
inline FloatPair loadSample(const float* p) {
  int bits;
  std::memcpy(&bits, p, sizeof bits);
  return _mm_castsi128_ps(_mm_cvtsi32_si128(bits));
}
// Lane 0 to *p.
inline void storeSample(float* p, FloatPair v) { _mm_store_ss(p, v); }
// Two interleaved floats (one frame) to and from lanes 0 and 1, the others
// zero.
inline FloatPair loadFrame(const float* p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return _mm_castpd_ps(_mm_set_sd(d));
}
inline void storeFrame(float* p, FloatPair v) {
  const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
  std::memcpy(p, &d, sizeof d);
}
// All four lanes to p[0] .. p[3], any alignment.
inline void storeLanes(float* p, FloatPair v) { _mm_storeu_ps(p, v); }

// The same bits as integers, and back.
inline Words wordsOf(DoublePair d) { return _mm_castpd_si128(d); }
inline DoublePair doublesOf(Words w) { return _mm_castsi128_pd(w); }
// Every 32-bit lane x; every 64-bit lane x; all bits zero.
inline Words splat32(int x) { return _mm_set1_epi32(x); }
inline Words splat64(long long x) { return _mm_set1_epi64x(x); }
inline Words zeroWords() { return _mm_setzero_si128(); }
// a + b in each 64-bit lane, wrapping.
inline Words plus64(Words a, Words b) { return _mm_add_epi64(a, b); }
// All ones in each 32-bit lane where a == b, a > b, a < b (signed).
inline Words equal32(Words a, Words b) { return _mm_cmpeq_epi32(a, b); }
inline Words greater32(Words a, Words b) { return _mm_cmpgt_epi32(a, b); }
inline Words less32(Words a, Words b) { return _mm_cmplt_epi32(a, b); }
// Bitwise and, or, exclusive or.
inline Words bitsAnd(Words a, Words b) { return _mm_and_si128(a, b); }
inline Words bitsOr(Words a, Words b) { return _mm_or_si128(a, b); }
inline DoublePair bitsAnd(DoublePair a, DoublePair b) {
  return _mm_and_pd(a, b);
}
inline DoublePair bitsOr(DoublePair a, DoublePair b) { return _mm_or_pd(a, b); }
inline DoublePair bitsXor(DoublePair a, DoublePair b) {
  return _mm_xor_pd(a, b);
}
// The top bit of each of the 16 bytes, byte 0 in bit 0.
inline int byteMask(Words w) { return _mm_movemask_epi8(w); }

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
