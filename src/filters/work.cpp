#include "blockdsp.h"
#include "filters/biquad.h"
#include "filters/tail.h"

namespace {

using blockdsp::biquadStep;
using blockdsp::Coefficients;
using blockdsp::History;

// One loop per mode; the mode's bits are template constants, so no loop
// tests anything but its frame count. Bit 0: read input; bit 1: write output.
template <int Mode>
void filterMono(CBWState& state, float* buffer, unsigned long frames) {
  constexpr bool kReads = (Mode & 1) != 0;
  constexpr bool kWrites = (Mode & 2) != 0;
  const Coefficients c(state);
  History h(state.hist[0]);
  for (unsigned long i = 0; i < frames; ++i) {
    const float x = kReads ? buffer[i] : 0.0f;
    const float y = biquadStep<kReads>(c, h, x);
    if (kWrites) buffer[i] = y;
  }
  h.storeTo(state.hist[0]);
}

}  // namespace

bool DSP_BW_Work(CBWState& state, float* buffer, unsigned long frames,
                 int mode) {
  if (!blockdsp::tailAllowsRun(state, mode)) return false;
  switch (mode) {
    case 0: filterMono<0>(state, buffer, frames); break;
    case 1: filterMono<1>(state, buffer, frames); break;
    case 2: filterMono<2>(state, buffer, frames); break;
    case 3: filterMono<3>(state, buffer, frames); break;
    default: break;  // other modes process nothing but still count
  }
  if (blockdsp::tailEndsAfter(state, frames)) {
    blockdsp::clearChannel(state.hist[0]);
  }
  return true;
}
