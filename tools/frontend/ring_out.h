// What a filter can still ring out, and the gate that lets its output fall
// to exact zeros once the input is silent and the exact ring-out has fallen
// below what a float can hold.
//
// The library runs the recurrence in float. Fed zeros, its history decays
// until the rounding of the subnormal range holds it on a constant (each
// filter kind settles on one, 1e-44 to 1e-40): the output never returns to
// digital silence by itself. The library's tail rule does clear the history
// once more than 256 frames have passed since the last call with input, so
// a front-end that runs a silent input as silent (mode 2) lets it fall
// silent; but doing so while the filter still rings would cut the ring-out
// short. The gate decides when it may, from the exact ring-out: the float
// history cannot tell, since it stops decaying.
//
// The silence rule, for one filter (the plugins, each filter stage of each
// channel in blockdsp-filter, and blockdsp.Filter in Python), applied at
// each library call of n <= 256 frames:
//  - a call with any input sample (of any channel) that is not zero (+0.0
//    or -0.0) runs with input (mode 3), as without the gate, and forgets
//    any count;
//  - at a call whose input is all zero and with no count yet, the count is
//    measured: if every channel's history has x1 == 0 and x2 == 0, it is
//    the largest over the channels of framesUntil(b1, b2, y1, y2, floor),
//    the frames after which the exact ring-out from that history lies below
//    `floor` for good; otherwise (or if no bound falls) there is none yet,
//    and the call runs with input;
//  - a call that finds the count above 0 runs with input (mode 3) and
//    lowers it by its frames (to 0 at least);
//  - a call that finds the count at 0 runs silent (mode 2). One that returns
//    false
//    (the tail has ended and the history is cleared) leaves the buffer
//    alone: the front-end writes +0.0 there.
// The floor of float output is 2^-150, half the smallest subnormal: below
// it every value rounds to 0 as a float. Until the first silent call every
// output is bit for bit what mode 3 alone gives; the library's tail rule
// then clears the history by the end of the silent call that ends 256 or
// more frames after the start of the last call with input: at most 256
// frames of ring-out follow, then exact zeros until the input sounds again.
// (blockdsp.Filter splits the call at the count instead, a few frames
// earlier at most; both switch only once the exact ring-out is gone.)
#ifndef BLOCKDSP_FRONTEND_RING_OUT_H
#define BLOCKDSP_FRONTEND_RING_OUT_H

#include <blockdsp.h>

#include "design.h"

namespace frontend {

// The floor of float output: 2^-150, half the smallest subnormal float.
constexpr double kFloatSilenceFloor = 0x1p-150;

// A bound on |y[n]| for every n >= 0 of y[n] = -b1 y[n-1] - b2 y[n-2] with
// y[0] = y0 and y[-1] = ym1: all that a filter whose last two inputs were
// silent can still put out (y0 is its last output, ym1 the one before).
//  - Complex poles (b1^2 < 4 b2): y[n] = A r^n cos(n t + p) with r < 1,
//    so |y[n]| <= A = hypot(y0, (b1 y0 + 2 b2 ym1) / sqrt(4 b2 - b1^2)).
//  - Real poles: the quadratic form V(s) = s'Ps with P = M'PM + I, M the
//    companion matrix [[-b1, -b2], [1, 0]] and s = (y[n], y[n-1]), never
//    grows (V(Ms) = V(s) - |s|^2), and |y| <= sqrt(V(s) (P^-1)_00). In
//    closed form, with E = (1 + b2)^2 - b1^2:
//      p = P_00 = 2 (1 + b2) / ((1 - b2) E),  q = P_01 = b1 b2 p / (1 + b2),
//      r = P_11 = b2^2 p + 1,  det P = p (1 + b2^2) / (1 - b2^2),
//    and V = p (y0 + (q/p) ym1)^2 + (det P / p) ym1^2.
// Rounding in these few operations is allowed for, so the result is not
// below the exact bound. +inf for an unstable filter (b1, b2 not stable).
double ringBound(double b1, double b2, double y0, double ym1);

// A factor by which ringBound's bound falls, at least, with every frame:
// r for complex poles; for real poles sqrt(1 - 1 / lambda_max(P)), since V
// falls by |s|^2 >= V / lambda_max(P) a frame. 1 for an unstable filter.
double ringDecay(double b1, double b2);

// A number of frames n such that, from last outputs y1 and y2 and silent
// input, every output after the next n lies below `floor` in exact
// arithmetic: 0 when ringBound is below it already; else the fewest frames
// by either of two falling bounds A rho^k of the k-th output, ringBound with
// ringDecay, and for distinct real poles p1, p2 the modes of
// y[k] = c1 p1^k + c2 p2^k, A = |c1| + |c2|, rho = max |p|; n =
// floor(log(floor / A) / log(rho)) + 1. -1 when no bound falls.
long long framesUntil(double b1, double b2, double y1, double y2, double floor);

// The sum of |h[n]| over the impulse response of the stored filter: the
// most its output can reach, from a silent history, for an input bounded
// by 1. Summed for up to 2^22 terms, and the rest bounded through
// ringBound and its decay. +inf for an unstable filter.
double impulseSum(const Coefficients& c);

// A bound on every output of `channel` of `state` from its next frame on,
// when its input from then on is bounded by `inputBound` and
// `impulseSumOf` is impulseSum() of its coefficients: with a silent input
// (0) and x1 == x2 == 0, ringBound(b1, b2, y1, y2); otherwise the response
// to the history, two frames stepped in double and ringBound after them,
// plus impulseSumOf times inputBound.
double outputBound(const CBWState& state, int channel, double impulseSumOf,
                   double inputBound);

// Whether all n samples are zero (+0.0 or -0.0).
bool allZero(const float* samples, unsigned long n);

// The library call: DSP_BW_Work (1 channel) or DSP_BW_WorkStereo (2), and
// a silent call refused by the tail rule writes +0.0 over the buffer.
void runCall(CBWState& state, float* buffer, unsigned long frames, int channels,
             int mode);

// The silence rule above, for one filter of 1 or 2 channels.
class SilenceGate {
 public:
  explicit SilenceGate(double floor = kFloatSilenceFloor) : floor_(floor) {}

  // Whether the next call over `frames` frames of `input` (`channels`
  // interleaved samples a frame) runs with input (mode 3): returns
  // `frames`, or 0 when it runs silent (mode 2), for `state` as it is now.
  unsigned long inputFrames(const CBWState& state, int channels,
                            const float* input, unsigned long frames);

  // Forgets the count: after a reset the next silent call measures anew.
  void open() { count_ = -1; }

 private:
  double floor_;
  long long count_ = -1;  // frames still to run with input; -1: not measured
};

// One call through the gate (runCall in the mode inputFrames() chooses).
void runGated(SilenceGate& gate, CBWState& state, float* buffer,
              unsigned long frames, int channels);

}  // namespace frontend

#endif  // BLOCKDSP_FRONTEND_RING_OUT_H
