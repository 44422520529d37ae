#include <cmath>

#include "blockdsp.h"
#include "filters/design.h"

// Bilinear-transform Butterworth highpass. All intermediates are doubles;
// each coefficient is rounded to float once, when stored.
void DSP_BW_InitHighpass(CBWState& state, float cutoff) {
  const double fs = blockdsp::designRate();
  const double sqrt2 = std::sqrt(2.0);
  // C = tan(pi f / fs): the prewarped analogue frequency scale.
  const double c = std::tan(blockdsp::kPi * cutoff / fs);
  const double a = 1.0 / (1.0 + sqrt2 * c + c * c);
  state.a0 = static_cast<float>(a);
  state.a1 = static_cast<float>(-2.0 * a);
  state.a2 = state.a0;
  state.b1 = static_cast<float>(2.0 * (c * c - 1.0) * a);
  state.b2 = static_cast<float>((1.0 - sqrt2 * c + c * c) * a);
}
