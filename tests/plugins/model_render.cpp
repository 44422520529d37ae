/*
 * Computes the expected output of a filter by interleaving the channels, filtering them in place
 * with the scalar model and separating them again. Each control change is clamped and designed
 * into the same state, so the filter history runs on across changes. The model's sample rate is
 * set once, before the first design.
 */
#include "model_render.h"

#include <algorithm>

#include "scalar_model.h"

namespace plugin_test {

// The lowpass and highpass designs ignore the bandwidth.
void designWithModel(CBWState& state, plugins::Response response,
                     float frequency, float bandwidth) {
  switch (response) {
    case plugins::Response::Lowpass:
      model::initLowpass(state, frequency);
      break;
    case plugins::Response::Highpass:
      model::initHighpass(state, frequency);
      break;
    case plugins::Response::Bandpass:
      model::initBandpass(state, frequency, bandwidth);
      break;
    case plugins::Response::Bandreject:
      model::initBandreject(state, frequency, bandwidth);
      break;
  }
}

float clampedControl(const plugins::Control& control, int sampleRate,
                     float value) {
  // The product is taken in double and rounded once to float; a fraction of 0.45 at 48000 Hz gives
  // 21600.
  const float low =
      static_cast<float>(control.minimumFraction * double(sampleRate));
  const float high =
      static_cast<float>(control.maximumFraction * double(sampleRate));
  // NaN compares false with everything, so it would pass through both the max and the min below
  // unchanged.
  if (value != value) return low;
  return std::min(std::max(value, low), high);
}

Channels renderWithModel(const plugins::FilterKind& kind, int sampleRate,
                         const Channels& input,
                         const std::vector<ControlChange>& changes) {
  const unsigned long frames = input[0].size();
  const int channels = kind.channels;
  std::vector<float> interleaved(frames * channels);
  for (unsigned long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      interleaved[i * channels + c] = input[c][i];
    }
  }
  model::init(sampleRate);
  // Zeroed here, outside the loop, so that only the start of the signal begins from silence.
  CBWState state{};
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const unsigned long begin = changes[k].frame;
    // A change lasts until the next one's frame, or to the end of the signal. Changes at 0 and 300
    // in 700 frames give calls of 256, 44, 256 and 144 frames.
    const unsigned long end =
        k + 1 < changes.size() ? changes[k + 1].frame : frames;
    // A filter with a single control leaves the second value at zero.
    float wanted[2] = {0.0f, 0.0f};
    for (int c = 0; c < kind.controlCount; ++c) {
      wanted[c] =
          clampedControl(kind.controls[c], sampleRate, changes[k].values[c]);
    }
    designWithModel(state, kind.response, wanted[0], wanted[1]);
    for (unsigned long at = begin; at < end; at += 256) {
      const unsigned long n = std::min(256ul, end - at);
      // Offsets into the interleaved data count samples, while at and n count frames.
      float* block = interleaved.data() + at * channels;
      if (channels == 1) {
        model::work(state, block, n, 3);
      } else {
        model::workStereo(state, block, n, 3);
      }
    }
  }
  Channels output(channels, std::vector<float>(frames));
  for (unsigned long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      output[c][i] = interleaved[i * channels + c];
    }
  }
  return output;
}

Channels renderWithModel(const plugins::FilterKind& kind, int sampleRate,
                         const Channels& input, float frequency,
                         float bandwidth) {
  return renderWithModel(kind, sampleRate, input,
                         {ControlChange{0, {frequency, bandwidth}}});
}

}  // namespace plugin_test
