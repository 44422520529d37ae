// The LADSPA entry point: one descriptor per filter of the catalogue.
//
// Frequency controls are in hertz, with fixed bounds in hertz (no
// LADSPA_HINT_SAMPLE_RATE): hosts differ in what they do with bounds given
// as fractions of the rate, some checking them unscaled, others scaling
// them by a rate other than the instance's. The bounds span what is usable
// from the lowest to the highest declared rate, and the instance clamps
// the host's values into the range usable at its own rate.
#include <ladspa.h>

#include <climits>
#include <cstddef>
#include <new>

#include "filter_catalogue.h"
#include "filter_instance.h"

namespace {

using plugins::FilterInstance;
using plugins::FilterKind;
using plugins::kFilterCount;
using plugins::kFilters;

// Two channels need four audio ports and two controls need two more, 4 + 2 = 6, the most a
// FilterInstance has room for; describe() indexes the arrays below without checking against this.
constexpr int kMaxPorts = 6;

const char* const kMonoAudioNames[] = {"Input", "Output"};
// Inputs come before outputs, so describe() finds an output's name at channels + channel: the
// right output of a stereo filter is at 2 + 1 = 3.
const char* const kStereoAudioNames[] = {"Input (left)", "Input (right)",
                                         "Output (left)", "Output (right)"};

// Once describe() has run, the descriptor points into the three arrays beside it, so the object
// must stay where it is: a copy would still point into the first one.
struct LadspaPlugin {
  LADSPA_Descriptor descriptor;
  LADSPA_PortDescriptor portDescriptors[kMaxPorts];
  const char* portNames[kMaxPorts];
  LADSPA_PortRangeHint portHints[kMaxPorts];
};

LADSPA_Handle instantiate(const LADSPA_Descriptor* descriptor,
                          unsigned long sampleRate) {
  // The library's rate is an int; no filter can be designed at rate 0.
  if (sampleRate == 0 || sampleRate > static_cast<unsigned long>(INT_MAX)) {
    // A null handle tells the host that instantiation failed; the nothrow new below gives the same
    // answer when memory runs out.
    return nullptr;
  }
  // This is the catalogue entry that describe() stored. FilterInstance keeps a reference to it, so
  // the entry must outlive every instance.
  const auto* kind =
      static_cast<const FilterKind*>(descriptor->ImplementationData);
  return new (std::nothrow) FilterInstance(*kind, static_cast<int>(sampleRate));
}

// Only the pointer is kept, and run() reads or writes through it later, so a host may reconnect
// ports between runs.
void connectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data) {
  static_cast<FilterInstance*>(handle)->connect(static_cast<int>(port), data);
}

void activate(LADSPA_Handle handle) {
  static_cast<FilterInstance*>(handle)->activate();
}

void run(LADSPA_Handle handle, unsigned long frames) {
  static_cast<FilterInstance*>(handle)->run(frames);
}

void cleanup(LADSPA_Handle handle) {
  delete static_cast<FilterInstance*>(handle);
}

LADSPA_PortRangeHint controlHint(const plugins::Control& control) {
  LADSPA_PortRangeHint hint{};
  hint.HintDescriptor = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE |
                        LADSPA_HINT_LOGARITHMIC |
                        (control.defaultHz == 100.0f ? LADSPA_HINT_DEFAULT_100
                                                     : LADSPA_HINT_DEFAULT_440);
  hint.LowerBound = plugins::declaredMinimumHz(control);
  hint.UpperBound = plugins::declaredMaximumHz(control);
  return hint;
}

void describe(const FilterKind& kind, LadspaPlugin& plugin) {
  const char* const* audioNames =
      kind.channels == 1 ? kMonoAudioNames : kStereoAudioNames;
  for (int channel = 0; channel < kind.channels; ++channel) {
    const int in = plugins::audioInputPort(kind, channel);
    const int out = plugins::audioOutputPort(kind, channel);
    plugin.portDescriptors[in] = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
    plugin.portDescriptors[out] = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
    plugin.portNames[in] = audioNames[channel];
    plugin.portNames[out] = audioNames[kind.channels + channel];
    plugin.portHints[in] = LADSPA_PortRangeHint{};
    plugin.portHints[out] = LADSPA_PortRangeHint{};
  }
  for (int c = 0; c < kind.controlCount; ++c) {
    const int port = plugins::controlPort(kind, c);
    plugin.portDescriptors[port] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
    plugin.portNames[port] = kind.controls[c].name;
    plugin.portHints[port] = controlHint(kind.controls[c]);
  }

  LADSPA_Descriptor& d = plugin.descriptor;
  d = LADSPA_Descriptor{};
  d.UniqueID = kind.ladspaId;
  d.Label = kind.label;
  d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
  d.Name = kind.name;
  d.Maker = "blockdsp developers";
  d.Copyright = "MIT licence, Copyright (c) 2026 the blockdsp authors";
  d.PortCount = static_cast<unsigned long>(plugins::ladspaPortCount(kind));
  d.PortDescriptors = plugin.portDescriptors;
  d.PortNames = plugin.portNames;
  d.PortRangeHints = plugin.portHints;
  d.ImplementationData = const_cast<FilterKind*>(&kind);
  d.instantiate = instantiate;
  d.connect_port = connectPort;
  d.activate = activate;
  d.run = run;
  d.cleanup = cleanup;
}

struct LadspaPlugins {
  LadspaPlugin plugins[kFilterCount];
  LadspaPlugins() : plugins{} {
    // Each element is described in place, at the same index as its filter in kFilters, which is
    // also the index the host asks for.
    for (std::size_t i = 0; i < kFilterCount; ++i) {
      describe(kFilters[i], plugins[i]);
    }
  }
};

}  // namespace

// Hosts count up from 0 until they get null, so the check on the index ends their search. The
// descriptors live in a static table and stay valid while the library is loaded.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor*
ladspa_descriptor(unsigned long index) {
  // Filled on the first call, not when the library is loaded.
  static const LadspaPlugins table;
  return index < kFilterCount ? &table.plugins[index].descriptor : nullptr;
}
