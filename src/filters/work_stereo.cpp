#include "blockdsp.h"
#include "filters/biquad.h"
#include "filters/biquad_pair.h"
#include "filters/checked_run.h"
#include "filters/instruction_set.h"
#include "filters/tail.h"

namespace {

// The exact path, one loop per mode as for mono. Each frame runs the left
// sample through channel 0 and the right sample through channel 1; the two
// chains share the coefficients and nothing else. Reads from `in`, writes
// to `out` (in place, or from a copy of the input).
#if BLOCKDSP_FILTER_PAIRS
// Both chains in the two lanes of one register.
template <int Mode>
void exactStereo(const blockdsp::PairCoefficients& c,
                 CBWState::Channel (&history)[2], const float* in, float* out,
                 unsigned long frames) {
  constexpr bool kReads = (Mode & DSP_BW_INPUT) != 0;
  constexpr bool kWrites = (Mode & DSP_BW_OUTPUT) != 0;
  blockdsp::PairHistory h(history);
  const __m128 silence = _mm_setzero_ps();
  for (unsigned long i = 0; i < frames; ++i) {
    const __m128 x = kReads ? blockdsp::loadFrame(in + 2 * i) : silence;
    const __m128 y = blockdsp::biquadPairStep<kReads>(c, h, x);
    if (kWrites) blockdsp::storeFrame(out + 2 * i, y);
  }
  h.storeTo(history);
}

template <int Mode>
void filterStereo(CBWState& state, float* buffer, unsigned long frames) {
  const blockdsp::PairCoefficients c(state);
  blockdsp::runChecked<Mode, 2>(
      state, buffer, frames,
      [&c](CBWState::Channel(&history)[2], const float* in, float* out,
           unsigned long n) { exactStereo<Mode>(c, history, in, out, n); });
}
#else
template <int Mode>
void filterStereo(CBWState& state, float* buffer, unsigned long frames) {
  constexpr bool kReads = (Mode & DSP_BW_INPUT) != 0;
  constexpr bool kWrites = (Mode & DSP_BW_OUTPUT) != 0;
  const blockdsp::Coefficients c(state);
  blockdsp::History left(state.hist[0]);
  blockdsp::History right(state.hist[1]);
  for (unsigned long i = 0; i < frames; ++i) {
    const float xl = kReads ? buffer[2 * i] : 0.0f;
    const float xr = kReads ? buffer[2 * i + 1] : 0.0f;
    const float yl = blockdsp::biquadStep<kReads>(c, left, xl);
    const float yr = blockdsp::biquadStep<kReads>(c, right, xr);
    if (kWrites) {
      buffer[2 * i] = yl;
      buffer[2 * i + 1] = yr;
    }
  }
  left.storeTo(state.hist[0]);
  right.storeTo(state.hist[1]);
}
#endif

}  // namespace

bool DSP_BW_WorkStereo(CBWState& state, float* buffer, unsigned long frames,
                       int mode) {
  if (!blockdsp::tailAllowsRun(state, mode)) return false;
  switch (mode) {
    case 0:
      filterStereo<0>(state, buffer, frames);
      break;
    case 1:
      filterStereo<1>(state, buffer, frames);
      break;
    case 2:
      filterStereo<2>(state, buffer, frames);
      break;
    case 3:
      filterStereo<3>(state, buffer, frames);
      break;
    default:
      break;  // other modes process nothing but still count
  }
  // The tail is counted in frames, so it lasts as long as in mono.
  if (blockdsp::tailEndsAfter(state, frames)) {
    blockdsp::clearChannel(state.hist[0]);
    blockdsp::clearChannel(state.hist[1]);
  }
  return true;
}
