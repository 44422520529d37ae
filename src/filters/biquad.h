// One step of the filter recurrence, shared by the mono and stereo loops.
// Internal: not exported.
#ifndef BLOCKDSP_FILTERS_BIQUAD_H
#define BLOCKDSP_FILTERS_BIQUAD_H

#include "blockdsp.h"
#include "filters/instruction_set.h"

namespace blockdsp {

// The coefficients widened to double once per call.
struct Coefficients {
  explicit Coefficients(const CBWState& s)
      : a0(s.a0), a1(s.a1), a2(s.a2), b1(s.b1), b2(s.b2) {}
  double a0, a1, a2, b1, b2;
};

// A channel's history held in locals for the length of one call. Inputs and
// outputs stay floats: x1 keeps the sample exactly as read (NaN payloads
// included) and y1 the rounded output.
struct History {
  explicit History(const CBWState::Channel& ch)
      : x1(ch.x1), x2(ch.x2), y1(ch.y1), y2(ch.y2) {}
  void storeTo(CBWState::Channel& ch) const {
    ch.x1 = x1;
    ch.x2 = x2;
    ch.y1 = y1;
    ch.y2 = y2;
  }
  float x1, x2, y1, y2;
};

// y = a0*x + a1*x1 + a2*x2 - b2*y2 - b1*y1, every product and sum in double
// and rounded to float once. The feed-forward terms are summed first (for a
// highpass on a constant input they cancel exactly), then the older output,
// then the newest output, which keeps the step that waits on the previous
// output as short as possible. With HasInput false the input is silent and
// its term is left out altogether. Every kernel keeps this order.
template <bool HasInput>
inline float biquadStep(const Coefficients& c, History& h, float x) {
  double ff;
  if (HasInput) {
    ff = plusProduct(c.a1 * static_cast<double>(h.x1), c.a0,
                     static_cast<double>(x));
    ff = plusProduct(ff, c.a2, static_cast<double>(h.x2));
  } else {
    ff = plusProduct(c.a1 * static_cast<double>(h.x1), c.a2,
                     static_cast<double>(h.x2));
  }
  const double fb = minusProduct(ff, c.b2, static_cast<double>(h.y2));
  const float y =
      static_cast<float>(minusProduct(fb, c.b1, static_cast<double>(h.y1)));
  h.x2 = h.x1;
  h.x1 = HasInput ? x : 0.0f;
  h.y2 = h.y1;
  h.y1 = y;
  return y;
}

}  // namespace blockdsp

#endif
