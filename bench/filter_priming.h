// What a timed filter call starts from, shared by the benchmarks and the
// A/B comparison.
#ifndef BLOCKDSP_BENCH_FILTER_PRIMING_H
#define BLOCKDSP_BENCH_FILTER_PRIMING_H

#include "blockdsp.h"

namespace bench {

// Before each call: a tail that lets the call run, and for the silent modes
// a history that has not decayed (denormal arithmetic would measure the
// FPU's slow path, not the code). The history is set from its old value
// times zero, so each call still waits for the previous one's outputs, as
// in a host's stream of blocks.
inline void primeFilter(CBWState& s, int mode) {
  s.tailFrames = 0;
  if ((mode & DSP_BW_INPUT) == 0) {
    for (CBWState::Channel& ch : s.hist) {
      ch.x1 = 0.5f + ch.x1 * 0.0f;
      ch.x2 = 0.25f + ch.x2 * 0.0f;
      ch.y1 = 0.5f + ch.y1 * 0.0f;
      ch.y2 = 0.375f + ch.y2 * 0.0f;
    }
  }
}

}  // namespace bench

#endif
