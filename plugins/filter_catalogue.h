// The eight filters the plugins offer (four responses, each mono and
// stereo) and the controls of each, shared by the LADSPA and LV2 entry
// points and by the program that writes the LV2 Turtle files.
//
// Every plugin has the same port order: the audio inputs (one per channel),
// the audio outputs, then the controls. The LV2 plugins add one control
// output after them, the latency, which is always 0.
#ifndef BLOCKDSP_PLUGINS_FILTER_CATALOGUE_H
#define BLOCKDSP_PLUGINS_FILTER_CATALOGUE_H

#include <cstddef>

#include "filter_kind.h"

namespace plugins {

// The filter kinds as the plugins' front-end names them.
using Response = frontend::FilterKind;

// A frequency control in hertz. Its usable range is given as fractions of
// the sample rate, since the design depends on frequency / rate alone.
// Within it, the design stored in the library's float coefficients is
// stable (|b2| < 1 and |b1| < 1 + b2) and its gain at the cutoff, or at the
// centre and the band edges (centre -+ bandwidth / 2), stays within 0.5 dB
// of the same design kept in double precision. Below the lower bound the
// rounding of the coefficients to float moves the poles far enough to
// change the response; the upper bound keeps the band clear of half the
// rate, where the bilinear transform's tan() grows without bound.
//
// The port name is the same in both formats and carries no unit (every
// control is in hertz), so that a host that sets controls by name, such as
// a filter-chain configuration, reads "Cutoff frequency" = 1000.
struct Control {
  const char* symbol;  // LV2 symbol
  const char* name;    // LADSPA and LV2 port name
  double minimumFraction;
  double maximumFraction;
  float defaultHz;  // 440 or 100: LADSPA has a default hint for each
};

struct FilterKind {
  Response response;
  int channels;       // 1 or 2
  const char* label;  // LADSPA label, also the last part of the LV2 URI
  const char* uri;    // LV2 URI: kUriPrefix followed by the label
  const char* name;   // human-readable name
  unsigned long ladspaId;
  const Control* controls;
  int controlCount;  // 1 (cutoff) or 2 (centre, bandwidth)
};

constexpr std::size_t kFilterCount = 8;
extern const FilterKind kFilters[kFilterCount];

// Port numbers shared by both plugin formats.
inline int audioInputPort(const FilterKind&, int channel) { return channel; }
inline int audioOutputPort(const FilterKind& kind, int channel) {
  return kind.channels + channel;
}
inline int controlPort(const FilterKind& kind, int control) {
  return 2 * kind.channels + control;
}
// LV2 only: the latency output, after the controls.
inline int latencyPort(const FilterKind& kind) {
  return 2 * kind.channels + kind.controlCount;
}
// The ports of the LADSPA plugin (the LV2 plugin has one more).
inline int ladspaPortCount(const FilterKind& kind) {
  return 2 * kind.channels + kind.controlCount;
}

// The rates the declared ranges cover.
constexpr int kLowestDeclaredRate = 8000;
constexpr int kHighestDeclaredRate = 192000;

// The range a port declares to hosts, in both formats: fixed bounds in
// hertz with no reference to the rate, from the lower bound at
// kLowestDeclaredRate to the upper bound at kHighestDeclaredRate, so that
// whatever is usable at some rate of that span can be set. Hosts check
// values against these bounds as they are (some cannot scale bounds by
// the rate, others scale them by a rate of their own choosing). Each
// instance clamps into the range usable at its own rate (below), which at
// every rate lies inside the declared one.
float declaredMinimumHz(const Control& control);
float declaredMaximumHz(const Control& control);

// The range of a control at one sample rate: what an instance clamps the
// host's value into before designing. A NaN becomes the lower bound.
struct HzRange {
  float minimum;
  float maximum;
};
HzRange rangeAtRate(const Control& control, int sampleRate);
float clampToRange(float value, HzRange range);

// The URI of an LV2 plugin is this prefix followed by its label.
#define BLOCKDSP_PLUGINS_URI_PREFIX "urn:blockdsp:plugins:"
constexpr const char* kUriPrefix = BLOCKDSP_PLUGINS_URI_PREFIX;

}  // namespace plugins

#endif  // BLOCKDSP_PLUGINS_FILTER_CATALOGUE_H
