#include <cmath>

#include "blockdsp.h"
#include "filters/design.h"

// Second-order bandpass with unity gain at the centre. All intermediates are
// doubles; each coefficient is rounded to float once, when stored.
void DSP_BW_InitBandpass(CBWState& state, float centre, float bandwidth) {
  const double fs = blockdsp::designRate();
  // C scales the bandwidth; D places the pole angle at the centre.
  const double c = 1.0 / std::tan(blockdsp::kPi * bandwidth / fs);
  const double d = 2.0 * std::cos(2.0 * blockdsp::kPi * centre / fs);
  const double a = 1.0 / (1.0 + c);
  state.a0 = static_cast<float>(a);
  state.a1 = 0.0f;
  state.a2 = -state.a0;
  state.b1 = static_cast<float>(-a * d * c);
  state.b2 = static_cast<float>((c - 1.0) * a);
}
