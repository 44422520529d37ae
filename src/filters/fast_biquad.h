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
  static FloatPair load(const float* p) { return loadSample(p); }
  static void store(float* p, FloatPair v) { storeSample(p, v); }
  static constexpr int kLaneBytes = 0xFF;  // lane 0 of a byteMask
};
template <>
struct FrameAccess<2> {
  static FloatPair load(const float* p) { return loadFrame(p); }
  static void store(float* p, FloatPair v) { storeFrame(p, v); }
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
    x1f = pairOf(ch[0].x1, right.x1);
    x2f = pairOf(ch[0].x2, right.x2);
    x1 = widen(x1f);
    x2 = widen(x2f);
    y1 = widen(pairOf(ch[0].y1, right.y1));
    y2 = widen(pairOf(ch[0].y2, right.y2));
  }

  // Only after a check has passed: the outputs are then floats' values.
  void storeTo(CBWState::Channel* ch, int channels) const {
    float v[4][4];
    storeLanes(v[0], x1f);
    storeLanes(v[1], x2f);
    storeLanes(v[2], narrow(y1));
    storeLanes(v[3], narrow(y2));
    for (int c = 0; c < channels; ++c) {
      ch[c].x1 = v[0][c];
      ch[c].x2 = v[1][c];
      ch[c].y1 = v[2][c];
      ch[c].y2 = v[3][c];
    }
  }

  FloatPair x1f, x2f;
  DoublePair x1, x2, y1, y2;
};

// One frame, summed as in biquadPairStep. Returns the outputs as floats
// and notes each one for the block's check.
template <bool HasInput>
inline FloatPair fastBiquadStep(const PairCoefficients& c, FastHistory& h,
                                FloatPair xf, ExactnessCheck& check) {
  const DoublePair x = widen(xf);
  const DoublePair sum = pairSum<HasInput>(c, x, h.x1, h.x2, h.y1, h.y2);
  const DoublePair y = roundHalfUpToFloat(sum);  // on the chain
  const FloatPair yf = narrow(sum);              // off it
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
  const FloatPair silence = zeroFloats();
  for (unsigned long i = 0; i < n; ++i) {
    const FloatPair x = kReads ? Frame::load(in + Channels * i) : silence;
    if (Mode == 3) Frame::store(saved + Channels * i, x);
    const FloatPair y = fastBiquadStep<kReads>(c, h, x, check);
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
