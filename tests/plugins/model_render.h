// What a plugin instance must output, computed with the scalar model of
// tests/support: the model designs at the instance's rate (its own rate,
// not the library's), never resets between designs, and runs the signal in
// calls of at most 256 frames split wherever the controls change.
#ifndef BLOCKDSP_TESTS_PLUGINS_MODEL_RENDER_H
#define BLOCKDSP_TESTS_PLUGINS_MODEL_RENDER_H

#include <vector>

#include "blockdsp.h"
#include "filter_catalogue.h"

namespace plugin_test {

using Channels = std::vector<std::vector<float>>;

// From `frame` on, the host's control values are `values` (before any
// clamping: the model clamps them itself).
struct ControlChange {
  unsigned long frame;
  float values[2];
};

// The range a control must be clamped into at `sampleRate`, worked out
// here from the fractions of the rate: [minimum * rate, maximum * rate],
// with NaN taken as the minimum.
float clampedControl(const plugins::Control& control, int sampleRate,
                     float value);

// Designs `state` with the model (at the model's rate, model::init).
void designWithModel(CBWState& state, plugins::Response response,
                     float frequency, float bandwidth);

// `changes` must start at frame 0 and be in order.
Channels renderWithModel(const plugins::FilterKind& kind, int sampleRate,
                         const Channels& input,
                         const std::vector<ControlChange>& changes);

// Fixed controls for the whole signal.
Channels renderWithModel(const plugins::FilterKind& kind, int sampleRate,
                         const Channels& input, float frequency,
                         float bandwidth);

}  // namespace plugin_test

#endif  // BLOCKDSP_TESTS_PLUGINS_MODEL_RENDER_H
