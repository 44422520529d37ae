// The filter recurrence for both channels of a stereo stream at once: the
// left and right chains side by side as the two lanes of one register of
// doubles, so a stereo frame costs what a mono sample does. Each lane does
// exactly what biquadStep does, operation for operation and in the same
// order, so the results are the same bits. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_BIQUAD_PAIR_H
#define BLOCKDSP_FILTERS_BIQUAD_PAIR_H

#include "filters/instruction_set.h"

#if BLOCKDSP_FILTER_PAIRS

#include <cstring>

#include "blockdsp.h"

namespace blockdsp {

// Lane 0: the left channel (hist[0]); lane 1: the right (hist[1]).
struct PairCoefficients {
  explicit PairCoefficients(const CBWState& s)
      : a0(_mm_set1_pd(s.a0)),
        a1(_mm_set1_pd(s.a1)),
        a2(_mm_set1_pd(s.a2)),
        b1(_mm_set1_pd(s.b1)),
        b2(_mm_set1_pd(s.b2)) {}
  __m128d a0, a1, a2, b1, b2;
};

// Two interleaved floats (one frame) to and from the low half of a register.
inline __m128 loadFrame(const float* p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return _mm_castpd_ps(_mm_set_sd(d));
}
inline void storeFrame(float* p, __m128 v) {
  const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
  std::memcpy(p, &d, sizeof d);
}

// Both channels' histories in registers for one call. The inputs are kept
// as the floats read, too: widening would quiet a signalling NaN, and the
// record must get back exactly what was read.
struct PairHistory {
  explicit PairHistory(const CBWState::Channel (&ch)[2])
      : x1f(_mm_setr_ps(ch[0].x1, ch[1].x1, 0.0f, 0.0f)),
        x2f(_mm_setr_ps(ch[0].x2, ch[1].x2, 0.0f, 0.0f)),
        x1(_mm_cvtps_pd(x1f)),
        x2(_mm_cvtps_pd(x2f)),
        y1f(_mm_setr_ps(ch[0].y1, ch[1].y1, 0.0f, 0.0f)),
        y2f(_mm_setr_ps(ch[0].y2, ch[1].y2, 0.0f, 0.0f)),
        y1(_mm_cvtps_pd(y1f)),
        y2(_mm_cvtps_pd(y2f)) {}

  void storeTo(CBWState::Channel (&ch)[2]) const {
    float v[4][4];
    _mm_storeu_ps(v[0], x1f);
    _mm_storeu_ps(v[1], x2f);
    _mm_storeu_ps(v[2], y1f);
    _mm_storeu_ps(v[3], y2f);
    for (int c = 0; c < 2; ++c) {
      ch[c].x1 = v[0][c];
      ch[c].x2 = v[1][c];
      ch[c].y1 = v[2][c];
      ch[c].y2 = v[3][c];
    }
  }

  __m128 x1f, x2f;
  __m128d x1, x2;
  __m128 y1f, y2f;
  __m128d y1, y2;
};

// The recurrence's sum for one frame in both lanes, before its rounding
// to float, in biquadStep's order; a silent input's term is left out as
// there. The fast loop (fast_biquad.h) sums the same way.
template <bool HasInput>
inline __m128d pairSum(const PairCoefficients& c, __m128d x, __m128d x1,
                       __m128d x2, __m128d y1, __m128d y2) {
  __m128d ff;
  if (HasInput) {
    ff = plusProducts(_mm_mul_pd(c.a1, x1), c.a0, x);
    ff = plusProducts(ff, c.a2, x2);
  } else {
    ff = plusProducts(_mm_mul_pd(c.a1, x1), c.a2, x2);
  }
  const __m128d fb = minusProducts(ff, c.b2, y2);
  return minusProducts(fb, c.b1, y1);
}

// One frame: xf holds the left and right input in its low lanes (zeros for
// a silent input).
template <bool HasInput>
inline __m128 biquadPairStep(const PairCoefficients& c, PairHistory& h,
                             __m128 xf) {
  const __m128d x = _mm_cvtps_pd(xf);
  const __m128 yf =
      _mm_cvtpd_ps(pairSum<HasInput>(c, x, h.x1, h.x2, h.y1, h.y2));
  h.x2 = h.x1;
  h.x2f = h.x1f;
  h.x1 = x;
  h.x1f = xf;
  h.y2 = h.y1;
  h.y2f = h.y1f;
  h.y1f = yf;
  h.y1 = _mm_cvtps_pd(yf);
  return yf;
}

}  // namespace blockdsp

#endif  // BLOCKDSP_FILTER_PAIRS
#endif
