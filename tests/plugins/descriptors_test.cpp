// What each format's entry point tells a host: the eight plugins, their
// ports and the intended ranges (written out here, not taken from the
// plugins' own catalogue).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "plugin_host.h"

namespace {

using plugin_host::PluginModule;

// A table of expected plugins drives the checks: each row's position is the index passed to both
// the LADSPA and the LV2 entry point, so the two formats must list the plugins in the same order.
// One test compares the LADSPA ports and range hints field by field, one looks for duplicate
// identifiers and labels, and one derives the LV2 URIs from the same labels.
struct ExpectedControl {
  const char* name;
  float lowerFraction;  // LADSPA bounds, fractions of the rate
  float upperFraction;
  int defaultHint;
};
// Only the first controlCount entries of controls are compared; the mono and stereo rows with one
// control leave the second empty.
struct ExpectedPlugin {
  const char* label;
  unsigned long id;
  int channels;
  ExpectedControl controls[2];
  int controlCount;
};

constexpr int kAt440 = LADSPA_HINT_DEFAULT_440;
constexpr int kAt100 = LADSPA_HINT_DEFAULT_100;
// Fractions scale with the rate: at 48000 Hz this cutoff runs from 4.8 Hz to 21600 Hz, which stays
// below half the rate.
constexpr ExpectedControl kCutoff{"Cutoff frequency (Hz)", 1e-4f, 0.45f,
                                  kAt440};
constexpr ExpectedControl kBandpassCentre{"Centre frequency (Hz)", 3e-4f, 0.45f,
                                          kAt440};
constexpr ExpectedControl kBandpassWidth{"Bandwidth (Hz)", 1e-4f, 0.45f,
                                         kAt100};
constexpr ExpectedControl kNotchCentre{"Centre frequency (Hz)", 5e-4f, 0.45f,
                                       kAt440};
constexpr ExpectedControl kNotchWidth{"Bandwidth (Hz)", 2e-4f, 0.45f, kAt100};

// Row order matters, as row i is compared with the descriptor at index i.
const ExpectedPlugin kExpected[] = {
    {"lowpass_mono", 4200, 1, {kCutoff, {}}, 1},
    {"lowpass_stereo", 4201, 2, {kCutoff, {}}, 1},
    {"highpass_mono", 4202, 1, {kCutoff, {}}, 1},
    {"highpass_stereo", 4203, 2, {kCutoff, {}}, 1},
    {"bandpass_mono", 4204, 1, {kBandpassCentre, kBandpassWidth}, 2},
    {"bandpass_stereo", 4205, 2, {kBandpassCentre, kBandpassWidth}, 2},
    {"bandreject_mono", 4206, 1, {kNotchCentre, kNotchWidth}, 2},
    {"bandreject_stereo", 4207, 2, {kNotchCentre, kNotchWidth}, 2},
};
constexpr unsigned long kCount = sizeof kExpected / sizeof kExpected[0];

TEST(PluginDescriptors, LadspaListsEveryPluginWithItsPortsAndRanges) {
  const PluginModule& module = PluginModule::instance();
  for (unsigned long i = 0; i < kCount; ++i) {
    const ExpectedPlugin& e = kExpected[i];
    const LADSPA_Descriptor* d = module.ladspa(i);
    ASSERT_NE(d, nullptr) << i;
    SCOPED_TRACE(e.label);
    EXPECT_STREQ(d->Label, e.label);
    EXPECT_EQ(d->UniqueID, e.id);
    EXPECT_TRUE(LADSPA_IS_HARD_RT_CAPABLE(d->Properties));
    EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(d->Properties));
    // Must hold before the port arrays are indexed below, hence an assertion that stops the test.
    // Inputs come first, then outputs, then controls: bandpass_stereo has inputs 0 and 1, outputs
    // 2 and 3, controls 4 and 5, six in all.
    ASSERT_EQ(d->PortCount,
              static_cast<unsigned long>(2 * e.channels + e.controlCount));
    for (int c = 0; c < e.channels; ++c) {
      EXPECT_EQ(d->PortDescriptors[c], LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO);
      EXPECT_EQ(d->PortDescriptors[e.channels + c],
                LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO);
    }
    for (int k = 0; k < e.controlCount; ++k) {
      const unsigned long port = static_cast<unsigned long>(2 * e.channels + k);
      const ExpectedControl& control = e.controls[k];
      EXPECT_EQ(d->PortDescriptors[port],
                LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL);
      EXPECT_STREQ(d->PortNames[port], control.name);
      const LADSPA_PortRangeHint& hint = d->PortRangeHints[port];
      // Compares the whole hint word, so an extra hint fails as well as a missing one.
      EXPECT_EQ(hint.HintDescriptor,
                LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE |
                    LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_LOGARITHMIC |
                    control.defaultHint);
      // Exact float equality: both sides must come from the same float value, with no rounding
      // through other arithmetic.
      EXPECT_EQ(hint.LowerBound, control.lowerFraction);
      EXPECT_EQ(hint.UpperBound, control.upperFraction);
    }
    EXPECT_NE(d->instantiate, nullptr);
    EXPECT_NE(d->run, nullptr);
    EXPECT_NE(d->cleanup, nullptr);
  }
  // The first index past the end must give null, which is how a host finds the end of the list.
  EXPECT_EQ(module.ladspa(kCount), nullptr);
}

TEST(PluginDescriptors, LadspaIdentifiersAndLabelsAreDistinct) {
  const PluginModule& module = PluginModule::instance();
  std::set<unsigned long> ids;
  std::set<std::string> labels;
  for (unsigned long i = 0; i < kCount; ++i) {
    ids.insert(module.ladspa(i)->UniqueID);
    labels.insert(module.ladspa(i)->Label);
  }
  // Sets drop duplicates, so two plugins sharing an identifier would leave seven entries instead
  // of eight.
  EXPECT_EQ(ids.size(), kCount);
  EXPECT_EQ(labels.size(), kCount);
}

TEST(PluginDescriptors, Lv2UrisFollowTheLabels) {
  const PluginModule& module = PluginModule::instance();
  for (unsigned i = 0; i < kCount; ++i) {
    const LV2_Descriptor* d = module.lv2(i);
    ASSERT_NE(d, nullptr) << i;
    EXPECT_EQ(std::string(d->URI),
              std::string("urn:blockdsp:plugins:") + kExpected[i].label);
    // Asking for the state interface must yield null: the plugins offer no such extension.
    EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/state#interface"),
              nullptr);
  }
  EXPECT_EQ(module.lv2(kCount), nullptr);
}

}  // namespace
