#include "blockdsp.h"
#include "filters/biquad.h"
#include "filters/biquad_pair.h"
#include "filters/checked_run.h"
#include "filters/instruction_set.h"
#include "filters/run_filter.h"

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
  const blockdsp::FloatPair silence = blockdsp::zeroFloats();
  for (unsigned long i = 0; i < frames; ++i) {
    const blockdsp::FloatPair x =
        kReads ? blockdsp::loadFrame(in + 2 * i) : silence;
    const blockdsp::FloatPair y = blockdsp::biquadPairStep<kReads>(c, h, x);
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

template <int Mode>
struct StereoLoop {
  static void run(CBWState& state, float* buffer, unsigned long frames) {
    filterStereo<Mode>(state, buffer, frames);
  }
};

}  // namespace

bool DSP_BW_WorkStereo(CBWState& state, float* buffer, unsigned long frames,
                       int mode) {
  return blockdsp::runFilter<2, StereoLoop>(state, buffer, frames, mode);
}
