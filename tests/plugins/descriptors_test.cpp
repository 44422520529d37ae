// What each format's entry point tells a host: the eight plugins, their
// ports and the intended ranges (written out here, not taken from the
// plugins' own catalogue). The LADSPA bounds are fixed values in hertz:
// the usable range's lower bound at 8 kHz and its upper bound at 192 kHz,
// and at every rate between, each instance clamps into its own rate's
// range, which the bounds and the defaults must allow.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "filter_catalogue.h"
#include "host_run.h"
#include "plugin_host.h"
#include "signal_compare.h"

namespace {

using plugin_host::PluginModule;

struct ExpectedControl {
  const char* name;
  float lowerHz;  // LADSPA bounds, in hertz at every rate
  float upperHz;
  int defaultHint;
  float defaultHz;
  double lowerFraction;  // the usable range at one rate, as fractions of it
  double upperFraction;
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
constexpr ExpectedControl kCutoff{
    "Cutoff frequency", 0.8f, 86400.0f, kAt440, 440.0f, 1e-4, 0.45};
constexpr ExpectedControl kBandpassCentre{
    "Centre frequency", 2.4f, 86400.0f, kAt440, 440.0f, 3e-4, 0.45};
constexpr ExpectedControl kBandpassWidth{"Bandwidth", 0.8f, 86400.0f, kAt100,
                                         100.0f,      1e-4, 0.45};
constexpr ExpectedControl kNotchCentre{
    "Centre frequency", 4.0f, 86400.0f, kAt440, 440.0f, 5e-4, 0.45};
constexpr ExpectedControl kNotchWidth{"Bandwidth", 1.6f, 86400.0f, kAt100,
                                      100.0f,      2e-4, 0.45};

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
      EXPECT_EQ(hint.HintDescriptor,
                LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE |
                    LADSPA_HINT_LOGARITHMIC | control.defaultHint);
      EXPECT_EQ(hint.LowerBound, control.lowerHz);
      EXPECT_EQ(hint.UpperBound, control.upperHz);
    }
    EXPECT_NE(d->instantiate, nullptr);
    EXPECT_NE(d->run, nullptr);
    EXPECT_NE(d->cleanup, nullptr);
  }
  EXPECT_EQ(module.ladspa(kCount), nullptr);
}

// The common rates, from the lowest to the highest declared one.
constexpr int kCommonRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                48000, 88200, 96000, 176400, 192000};

float usableHz(double fraction, int rate) {
  return static_cast<float>(fraction * double(rate));
}

// At every common rate the declared bounds contain the usable range (equal
// to its lower end at 8 kHz and its upper end at 192 kHz), and the default
// lies inside the usable range, so a host that keeps the default gets that
// design, unclamped.
TEST(PluginDescriptors, BoundsAndDefaultsHoldAtEveryCommonRate) {
  for (const ExpectedPlugin& e : kExpected) {
    for (int k = 0; k < e.controlCount; ++k) {
      const ExpectedControl& control = e.controls[k];
      EXPECT_EQ(control.lowerHz, usableHz(control.lowerFraction, 8000));
      EXPECT_EQ(control.upperHz, usableHz(control.upperFraction, 192000));
      for (int rate : kCommonRates) {
        SCOPED_TRACE(::testing::Message()
                     << e.label << " " << control.name << " at " << rate);
        const float low = usableHz(control.lowerFraction, rate);
        const float high = usableHz(control.upperFraction, rate);
        EXPECT_LE(control.lowerHz, low);
        EXPECT_GE(control.upperHz, high);
        EXPECT_LT(low, control.defaultHz);
        EXPECT_GT(high, control.defaultHz);
      }
    }
  }
}

// What an instance makes of the declared bounds and defaults at each common
// rate: the bounds are clamped into the rate's usable range, the defaults
// kept, in both formats, as the model does it with the ranges above.
TEST(PluginDescriptors, DeclaredValuesActAsTheRatesRangeAtEveryCommonRate) {
  std::mt19937 rng(16);
  enum class Value { Lower, Upper, Default };
  for (unsigned long i = 0; i < kCount; ++i) {
    const ExpectedPlugin& e = kExpected[i];
    const plugins::FilterKind& kind = plugins::kFilters[i];
    ASSERT_STREQ(kind.label, e.label);
    const plugin_test::Channels input =
        plugin_test::noise(e.channels, 700, rng);
    for (int rate : kCommonRates) {
      for (Value value : {Value::Lower, Value::Upper, Value::Default}) {
        float set[2] = {0.0f, 0.0f};
        float wanted[2] = {0.0f, 0.0f};
        for (int k = 0; k < e.controlCount; ++k) {
          const ExpectedControl& c = e.controls[k];
          switch (value) {
            case Value::Lower:
              set[k] = c.lowerHz;
              wanted[k] = usableHz(c.lowerFraction, rate);
              break;
            case Value::Upper:
              set[k] = c.upperHz;
              wanted[k] = usableHz(c.upperFraction, rate);
              break;
            case Value::Default:
              set[k] = wanted[k] = c.defaultHz;
              break;
          }
        }
        const plugin_test::Channels expected = plugin_test::renderWithModel(
            kind, rate, input, wanted[0], wanted[1]);
        for (plugin_host::Format format :
             {plugin_host::Format::Ladspa, plugin_host::Format::Lv2}) {
          SCOPED_TRACE(::testing::Message()
                       << plugin_host::formatName(format) << " " << e.label
                       << " at " << rate << " Hz, value "
                       << static_cast<int>(value));
          plugin_host::HostedFilter filter(format, static_cast<int>(i), rate);
          for (int k = 0; k < e.controlCount; ++k) {
            filter.setControl(k, set[k]);
          }
          filter.activate();
          EXPECT_TRUE(plugin_test::sameSignal(
              expected,
              plugin_test::runInBlocks(filter, input, 256,
                                       plugin_test::Buffers::Separate)));
        }
      }
    }
  }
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
