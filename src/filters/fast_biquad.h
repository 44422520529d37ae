// The fast loop of the filter recurrence: the same sums as biquadStep and
// biquadPairStep, operation for operation, but with the output history kept
// as doubles rounded to float precision by roundHalfUpToFloat, so that the
// chain from one output to the next has no conversion on it. The outputs it
// writes are the exact path's conversions of its sums; they and its history
// stand only when ExactnessCheck finds the history equal to them, widened
// (checked_run.h). One or two channels, in the lanes of one register of
// doubles. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_FAST_BIQUAD_H
#define BLOCKDSP_FILTERS_FAST_BIQUAD_H

#include "filters/instruction_set.h"

#if BLOCKDSP_FILTER_PAIRS

#include <cstring>

#include "blockdsp.h"
#include "filters/biquad_pair.h"
#include "filters/float_rounding.h"

namespace blockdsp {

// Loads and stores of one frame: the low lane (mono) or the low two lanes
// (stereo) of a register of floats, the others zero.
template <int Channels>
struct FrameAccess;
template <>
struct FrameAccess<1> {
  static __m128 load(const float* p) {
    // As bits, which keeps the compiler from inserting a shuffle to zero
    // the upper lanes that the load has already cleared.
    int bits;
    std::memcpy(&bits, p, sizeof bits);
    return _mm_castsi128_ps(_mm_cvtsi32_si128(bits));
  }
  static void store(float* p, __m128 v) { _mm_store_ss(p, v); }
  static constexpr int kLaneBytes = 0xFF;  // lane 0 of a movemask
};
template <>
struct FrameAccess<2> {
  static __m128 load(const float* p) { return loadFrame(p); }
  static void store(float* p, __m128 v) { storeFrame(p, v); }
  static constexpr int kLaneBytes = 0xFFFF;
};

// The history of one or two channels in registers: inputs widened, outputs
// as doubles, each exactly a float's value once its block has been checked,
// and the inputs also as the floats read, for the record (set at the end
// of each block). An unused second lane holds zeros.
struct FastHistory {
  explicit FastHistory(const CBWState::Channel* ch, int channels) {
    const CBWState::Channel none;
    const CBWState::Channel& right = channels == 2 ? ch[1] : none;
    x1f = _mm_setr_ps(ch[0].x1, right.x1, 0.0f, 0.0f);
    x2f = _mm_setr_ps(ch[0].x2, right.x2, 0.0f, 0.0f);
    x1 = _mm_cvtps_pd(x1f);
    x2 = _mm_cvtps_pd(x2f);
    y1 = _mm_cvtps_pd(_mm_setr_ps(ch[0].y1, right.y1, 0.0f, 0.0f));
    y2 = _mm_cvtps_pd(_mm_setr_ps(ch[0].y2, right.y2, 0.0f, 0.0f));
  }

  // Only after a check has passed: the outputs are then floats' values.
  void storeTo(CBWState::Channel* ch, int channels) const {
    float v[4][4];
    _mm_storeu_ps(v[0], x1f);
    _mm_storeu_ps(v[1], x2f);
    _mm_storeu_ps(v[2], _mm_cvtpd_ps(y1));
    _mm_storeu_ps(v[3], _mm_cvtpd_ps(y2));
    for (int c = 0; c < channels; ++c) {
      ch[c].x1 = v[0][c];
      ch[c].x2 = v[1][c];
      ch[c].y1 = v[2][c];
      ch[c].y2 = v[3][c];
    }
  }

  __m128 x1f, x2f;
  __m128d x1, x2, y1, y2;
};

// One frame, summed as in biquadPairStep. Returns the outputs as floats
// and notes each one for the block's check.
template <bool HasInput>
inline __m128 fastBiquadStep(const PairCoefficients& c, FastHistory& h,
                             __m128 xf, ExactnessCheck& check) {
  const __m128d x = _mm_cvtps_pd(xf);
  const __m128d sum = pairSum<HasInput>(c, x, h.x1, h.x2, h.y1, h.y2);
  const __m128d y = roundHalfUpToFloat(sum);  // on the chain
  const __m128 yf = _mm_cvtpd_ps(sum);        // off it
  check.note(y, yf);
  h.x2 = h.x1;
  h.x1 = x;
  h.y2 = h.y1;
  h.y1 = y;
  return yf;
}

// n frames of one mode, read from `in` and written to `out` (the same
// buffer in mode 3, where each input frame is also copied to `saved` as
// read, for a redo). Returns whether the block passed its check; when it
// did not, the outputs written and the history are to be discarded.
template <int Mode, int Channels>
bool fastBiquadBlock(const PairCoefficients& c, FastHistory& h, const float* in,
                     float* out, float* saved, unsigned long n) {
  constexpr bool kReads = (Mode & DSP_BW_INPUT) != 0;
  constexpr bool kWrites = (Mode & DSP_BW_OUTPUT) != 0;
  using Frame = FrameAccess<Channels>;
  ExactnessCheck check;
  const __m128 silence = _mm_setzero_ps();
  for (unsigned long i = 0; i < n; ++i) {
    const __m128 x = kReads ? Frame::load(in + Channels * i) : silence;
    if (Mode == 3) Frame::store(saved + Channels * i, x);
    const __m128 y = fastBiquadStep<kReads>(c, h, x, check);
    if (kWrites) Frame::store(out + Channels * i, y);
  }
  // The last two inputs as read, for the record, taken from memory after
  // the loop rather than carried through it in registers.
  const float* read = Mode == 3 ? saved : in;
  const auto input = [&](unsigned long i) {
    return kReads ? Frame::load(read + Channels * i) : silence;
  };
  if (n >= 2) {
    h.x2f = input(n - 2);
    h.x1f = input(n - 1);
  } else if (n == 1) {
    h.x2f = h.x1f;
    h.x1f = input(0);
  }
  return check.passed(Frame::kLaneBytes);
}

}  // namespace blockdsp

#endif  // BLOCKDSP_FILTER_PAIRS
#endif
