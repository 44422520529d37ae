#include "blockdsp.h"
#include "filters/biquad.h"
#include "filters/checked_run.h"
#include "filters/instruction_set.h"
#include "filters/run_filter.h"

namespace {

using blockdsp::biquadStep;
using blockdsp::Coefficients;
using blockdsp::History;

// The exact path: one loop per mode, whose bits are template constants, so
// no loop tests anything but its frame count. Bit 0: read input; bit 1:
// write output. Reads from `in`, writes to `out` (in place, or from a copy
// of the input).
template <int Mode>
void exactMono(const Coefficients& c, CBWState::Channel& channel,
               const float* in, float* out, unsigned long frames) {
  constexpr bool kReads = (Mode & DSP_BW_INPUT) != 0;
  constexpr bool kWrites = (Mode & DSP_BW_OUTPUT) != 0;
  History h(channel);
  for (unsigned long i = 0; i < frames; ++i) {
    const float x = kReads ? in[i] : 0.0f;
    const float y = biquadStep<kReads>(c, h, x);
    if (kWrites) out[i] = y;
  }
  h.storeTo(channel);
}

template <int Mode>
void filterMono(CBWState& state, float* buffer, unsigned long frames) {
  const Coefficients c(state);
#if BLOCKDSP_FILTER_PAIRS
  blockdsp::runChecked<Mode, 1>(
      state, buffer, frames,
      [&c](CBWState::Channel(&history)[1], const float* in, float* out,
           unsigned long n) { exactMono<Mode>(c, history[0], in, out, n); });
#else
  exactMono<Mode>(c, state.hist[0], buffer, buffer, frames);
#endif
}

template <int Mode>
struct MonoLoop {
  static void run(CBWState& state, float* buffer, unsigned long frames) {
    filterMono<Mode>(state, buffer, frames);
  }
};

}  // namespace

bool DSP_BW_Work(CBWState& state, float* buffer, unsigned long frames,
                 int mode) {
  return blockdsp::runFilter<1, MonoLoop>(state, buffer, frames, mode);
}
