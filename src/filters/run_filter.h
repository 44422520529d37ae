// The road of every processing call, mono and stereo alike: the tail rule,
// the mode examined once, the count and the clear. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_RUN_FILTER_H
#define BLOCKDSP_FILTERS_RUN_FILTER_H

#include "blockdsp.h"
#include "filters/tail.h"

namespace blockdsp {

// Runs one call over Channels interleaved channels. Loop<Mode>::run(state,
// buffer, frames) filters every frame of the call with the loop of a mode
// from 0 to 3; any other mode runs no loop but is counted. The tail is counted
// in frames, so it lasts as long in stereo as in mono; when it ends, the
// history of every channel the call used is cleared.
template <int Channels, template <int> class Loop>
bool runFilter(CBWState& state, float* buffer, unsigned long frames, int mode) {
  constexpr int kBoth = DSP_BW_INPUT | DSP_BW_OUTPUT;
  if (!tailAllowsRun(state, mode)) return false;
  switch (mode) {
    case 0:
      Loop<0>::run(state, buffer, frames);
      break;
    case DSP_BW_INPUT:
      Loop<DSP_BW_INPUT>::run(state, buffer, frames);
      break;
    case DSP_BW_OUTPUT:
      Loop<DSP_BW_OUTPUT>::run(state, buffer, frames);
      break;
    case kBoth:
      Loop<kBoth>::run(state, buffer, frames);
      break;
    default:
      break;  // other modes process nothing but still count
  }
  static_assert(Channels == 1 || Channels == 2, "mono or stereo");
  if (tailEndsAfter(state, frames)) {
    clearChannel(state.hist[0]);
    if (Channels == 2) clearChannel(state.hist[1]);
  }
  return true;
}

}  // namespace blockdsp

#endif
