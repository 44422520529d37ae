// The filter recurrence for both channels of a stereo stream at once: the
// left and right chains side by side as the two lanes of one register of
// doubles, so a stereo frame costs what a mono sample does. Each lane does
// exactly what biquadStep does, operation for operation and in the same
// order, so the results are the same bits. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_BIQUAD_PAIR_H
#define BLOCKDSP_FILTERS_BIQUAD_PAIR_H

#include "filters/instruction_set.h"

#if BLOCKDSP_FILTER_PAIRS

#include "blockdsp.h"

namespace blockdsp {

// Lane 0: the left channel (hist[0]); lane 1: the right (hist[1]).
struct PairCoefficients {
  explicit PairCoefficients(const CBWState& s)
      : a0(splatPair(s.a0)),
        a1(splatPair(s.a1)),
        a2(splatPair(s.a2)),
        b1(splatPair(s.b1)),
        b2(splatPair(s.b2)) {}
  DoublePair a0, a1, a2, b1, b2;
};

// Both channels' histories in registers for one call. The inputs are kept
// as the floats read, too: widening would quiet a signalling NaN, and the
// record must get back exactly what was read.
struct PairHistory {
  explicit PairHistory(const CBWState::Channel (&ch)[2])
      : x1f(pairOf(ch[0].x1, ch[1].x1)),
        x2f(pairOf(ch[0].x2, ch[1].x2)),
        x1(widen(x1f)),
        x2(widen(x2f)),
        y1f(pairOf(ch[0].y1, ch[1].y1)),
        y2f(pairOf(ch[0].y2, ch[1].y2)),
        y1(widen(y1f)),
        y2(widen(y2f)) {}

  void storeTo(CBWState::Channel (&ch)[2]) const {
    float v[4][4];
    storeLanes(v[0], x1f);
    storeLanes(v[1], x2f);
    storeLanes(v[2], y1f);
    storeLanes(v[3], y2f);
    for (int c = 0; c < 2; ++c) {
      ch[c].x1 = v[0][c];
      ch[c].x2 = v[1][c];
      ch[c].y1 = v[2][c];
      ch[c].y2 = v[3][c];
    }
  }

  FloatPair x1f, x2f;
  DoublePair x1, x2;
  FloatPair y1f, y2f;
  DoublePair y1, y2;
};

// The recurrence's sum for one frame in both lanes, before its rounding
// to float, in biquadStep's order; a silent input's term is left out as
// there. The fast loop (fast_biquad.h) sums the same way.
template <bool HasInput>
inline DoublePair pairSum(const PairCoefficients& c, DoublePair x,
                          DoublePair x1, DoublePair x2, DoublePair y1,
                          DoublePair y2) {
  DoublePair ff;
  if (HasInput) {
    ff = plusProducts(product(c.a1, x1), c.a0, x);
    ff = plusProducts(ff, c.a2, x2);
  } else {
    ff = plusProducts(product(c.a1, x1), c.a2, x2);
  }
  const DoublePair fb = minusProducts(ff, c.b2, y2);
  return minusProducts(fb, c.b1, y1);
}

// One frame: xf holds the left and right input in its low lanes (zeros for
// a silent input).
template <bool HasInput>
inline FloatPair biquadPairStep(const PairCoefficients& c, PairHistory& h,
                                FloatPair xf) {
  const DoublePair x = widen(xf);
  const FloatPair yf = narrow(pairSum<HasInput>(c, x, h.x1, h.x2, h.y1, h.y2));
  h.x2 = h.x1;
  h.x2f = h.x1f;
  h.x1 = x;
  h.x1f = xf;
  h.y2 = h.y1;
  h.y2f = h.y1f;
  h.y1f = yf;
  h.y1 = widen(yf);
  return yf;
}

}  // namespace blockdsp

#endif  // BLOCKDSP_FILTER_PAIRS
#endif
