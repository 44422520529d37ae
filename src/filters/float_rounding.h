// Rounding a double to float precision without leaving the double domain,
// and the check that tells afterwards whether that gave exactly what the
// float conversion gives. The filter's fast loop uses them to keep its
// output history in doubles, so that no conversion sits on the chain from
// one output to the next. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_FLOAT_ROUNDING_H
#define BLOCKDSP_FILTERS_FLOAT_ROUNDING_H

#include "filters/instruction_set.h"

#if BLOCKDSP_FILTER_PAIRS

namespace blockdsp {

// Each lane rounded to 24 significant bits, half away from zero: half a
// float ulp (bit 28) is added to the magnitude's bits, with the carry
// running into the exponent where the mantissa overflows, and the 29 bits
// below the float's last bit are cleared. Two integer operations where the
// conversion to float and back takes two conversions, each longer. For a
// result in the float normal range this is the float conversion's value
// under round-to-nearest except at a tie to an even float, which it rounds
// up; outside that range (overflow, subnormals), under other rounding modes
// and with FTZ or DAZ it may differ too. ExactnessCheck finds every case.
inline DoublePair roundHalfUpToFloat(DoublePair d) {
  const Words bits = plus64(wordsOf(d), splat64(0x10000000));
  return bitsAnd(doublesOf(bits), doublesOf(splat64(~0x1FFFFFFFll)));
}

// Confirms, over a block, that each rounded double r the fast loop carried
// in its history is bit for bit the float f that the exact path outputs
// (converted from the same sum in the caller's MXCSR), widened back as the
// exact path widens it. Then both paths computed the same sums from the
// same history, so every output and the history match. It accumulates the
// difference of the bits and is read once at the end of the block.
class ExactnessCheck {
 public:
  void note(DoublePair r, FloatPair f) {
    differences_ = bitsOr(differences_, bitsXor(widen(f), r));
  }
  // True when no lane selected by laneBytes (0xFF: lane 0, 0xFFFF: both)
  // ever differed.
  bool passed(int laneBytes) const {
    const Words same = equal32(wordsOf(differences_), zeroWords());
    return (byteMask(same) & laneBytes) == laneBytes;
  }

 private:
  DoublePair differences_ = zeroDoubles();
};

}  // namespace blockdsp

#endif  // BLOCKDSP_FILTER_PAIRS
#endif
