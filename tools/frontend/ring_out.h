// What a filter can still ring out, and the gate that lets its output fall
// to exact zeros once the input is silent and the ring-out is below what
// the output can hold.
//
// The library runs the recurrence in float. Fed zeros, its history decays
// until the rounding of the subnormal range holds it on a constant (each
// filter kind settles on one, 1e-44 to 1e-40): the output never returns to
// digital silence by itself. The library's tail rule does clear the history
// once more than 256 frames have passed since the last call with input, so
// a front-end that runs a silent input as silent (mode 2) lets it fall
// silent; but doing so while the filter still rings would cut the ring-out
// short. The gate decides when it may.
//
// The silence rule, for one filter (the plugins; blockdsp.Filter in Python
// matches it): before each library call of n <= 256 frames,
//  - if any of its n input samples (of every channel) is not zero (+0.0 or
//    -0.0), the call runs with input (mode 3), exactly as without the gate,
//    and the gate opens;
//  - else, if the gate has closed since the last input, the call runs
//    silent (mode 2);
//  - else the gate closes, and the call runs silent, when for every channel
//    x1 == 0 and x2 == 0 and ringBound(b1, b2, y1, y2) < floor (the fields
//    of the record as they are before the call); otherwise it runs with
//    input (mode 3).
// A silent call that returns false (the tail has ended, the history was
// cleared) leaves the buffer alone: the front-end writes +0.0 there.
// Until the gate first closes, every output is bit for bit what mode 3
// alone gives; after it, at most 256 frames of ring-out below the floor
// follow, then exact zeros until the input is not silent.
#ifndef BLOCKDSP_FRONTEND_RING_OUT_H
#define BLOCKDSP_FRONTEND_RING_OUT_H

#include <blockdsp.h>

#include "design.h"

namespace frontend {

// The floor of float output: the smallest normal float, 2^-126 (about
// 1.2e-38, -758 dBFS). Below it a float holds the ring-out only in
// subnormals, where the library's float recurrence keeps rounding residue
// rather than the filter's decay (the constants above), far below anything
// a float format or a host mixes audibly.
constexpr double kFloatSilenceFloor = 1.1754943508222875e-38;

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

  // The mode (3 or 2) of the next call over `frames` frames of `input`
  // (`channels` interleaved samples a frame), for `state` as it is now.
  int mode(const CBWState& state, int channels, const float* input,
           unsigned long frames);

  // Forgets a closing: after a reset the next silent call decides anew.
  void open() { closed_ = false; }
  bool closed() const { return closed_; }

 private:
  double floor_;
  bool closed_ = false;
};

}  // namespace frontend

#endif  // BLOCKDSP_FRONTEND_RING_OUT_H
