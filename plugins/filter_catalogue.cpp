#include "filter_catalogue.h"

namespace plugins {

namespace {

// The lower bounds lie about 1.5 times above the highest fraction where the
// rule of the usable range fails (6.4e-5 of the rate for a cutoff; for a
// band it depends on both controls, the narrow bands failing first).
constexpr double kTop = 0.45;
constexpr Control kCutoff[] = {
    {"frequency", "Cutoff frequency", 1e-4, kTop, 440.0f}};
constexpr Control kBandpass[] = {
    {"frequency", "Centre frequency", 3e-4, kTop, 440.0f},
    {"bandwidth", "Bandwidth", 1e-4, kTop, 100.0f}};
constexpr Control kBandreject[] = {
    {"frequency", "Centre frequency", 5e-4, kTop, 440.0f},
    {"bandwidth", "Bandwidth", 2e-4, kTop, 100.0f}};

}  // namespace

#define BLOCKDSP_FILTER(response, channels, label, name, id, controls)      \
  {                                                                         \
    Response::response, channels, label, BLOCKDSP_PLUGINS_URI_PREFIX label, \
        name, id, controls, sizeof(controls) / sizeof(controls[0])          \
  }

// LADSPA identifiers 4200-4207.
const FilterKind kFilters[kFilterCount] = {
    BLOCKDSP_FILTER(Lowpass, 1, "lowpass_mono", "blockdsp lowpass (mono)", 4200,
                    kCutoff),
    BLOCKDSP_FILTER(Lowpass, 2, "lowpass_stereo", "blockdsp lowpass (stereo)",
                    4201, kCutoff),
    BLOCKDSP_FILTER(Highpass, 1, "highpass_mono", "blockdsp highpass (mono)",
                    4202, kCutoff),
    BLOCKDSP_FILTER(Highpass, 2, "highpass_stereo",
                    "blockdsp highpass (stereo)", 4203, kCutoff),
    BLOCKDSP_FILTER(Bandpass, 1, "bandpass_mono", "blockdsp bandpass (mono)",
                    4204, kBandpass),
    BLOCKDSP_FILTER(Bandpass, 2, "bandpass_stereo",
                    "blockdsp bandpass (stereo)", 4205, kBandpass),
    BLOCKDSP_FILTER(Bandreject, 1, "bandreject_mono",
                    "blockdsp band-reject (mono)", 4206, kBandreject),
    BLOCKDSP_FILTER(Bandreject, 2, "bandreject_stereo",
                    "blockdsp band-reject (stereo)", 4207, kBandreject),
};

#undef BLOCKDSP_FILTER

HzRange rangeAtRate(const Control& control, int sampleRate) {
  const double rate = static_cast<double>(sampleRate);
  return {static_cast<float>(control.minimumFraction * rate),
          static_cast<float>(control.maximumFraction * rate)};
}

float declaredMinimumHz(const Control& control) {
  return rangeAtRate(control, kLowestDeclaredRate).minimum;
}

float declaredMaximumHz(const Control& control) {
  return rangeAtRate(control, kHighestDeclaredRate).maximum;
}

float clampToRange(float value, HzRange range) {
  // Written so that a NaN fails the first test and takes the lower bound.
  if (!(value > range.minimum)) return range.minimum;
  if (value > range.maximum) return range.maximum;
  return value;
}

}  // namespace plugins
