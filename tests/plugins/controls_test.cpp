// Control changes between blocks: the filter is designed again from the
// clamped values without a reset (its history carries over), at the
// instance's own rate, also with other instances at other rates in the
// same process.
#include <gtest/gtest.h>

#include <limits>

#include "filter_catalogue.h"
#include "host_run.h"
#include "signal_compare.h"

namespace {

using plugin_host::Format;
using plugin_host::HostedFilter;
using plugin_test::Buffers;
using plugin_test::Channels;
using plugin_test::ControlChange;

constexpr Format kFormats[] = {Format::Ladspa, Format::Lv2};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Per block: the values the host writes to the two controls. Some lie
// outside every rate's range (0, negative, above half the rate, infinite,
// NaN) and must be clamped; a repeated value must not disturb anything.
constexpr float kSchedule[][2] = {
    {1000.0f, 200.0f}, {1000.0f, 200.0f}, {3000.0f, 50.0f},    {0.0f, 0.0f},
    {-5.0f, -1.0f},    {1e9f, 1e9f},      {kNaN, kNaN},        {kInf, 300.0f},
    {700.0f, kInf},    {250.5f, 12.25f},  {12000.0f, 4000.0f}, {1.0f, 1.0f},
};
constexpr std::size_t kScheduleLength = sizeof kSchedule / sizeof kSchedule[0];

// Runs `filter` through the schedule, one entry per block of `block`
// frames, and returns the output together with the changes for the model.
Channels runSchedule(HostedFilter& filter, const Channels& input,
                     unsigned long block, std::vector<ControlChange>& changes) {
  changes.clear();
  return plugin_test::runInBlocks(
      filter, input, block, Buffers::Separate, [&](unsigned long frame) {
        const float* values = kSchedule[(frame / block) % kScheduleLength];
        filter.setControl(0, values[0]);
        filter.setControl(1, values[1]);
        changes.push_back(ControlChange{frame, {values[0], values[1]}});
      });
}

TEST(PluginControls, ChangesBetweenBlocksRedesignClampedWithoutReset) {
  std::mt19937 rng(99);
  struct Case {
    int sampleRate;
    unsigned long block;
  };
  const Case kCases[] = {{8000, 97}, {44100, 256}, {48000, 300}, {192000, 64}};
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    for (const Case& c : kCases) {
      const Channels input = plugin_test::noise(
          kind.channels, c.block * kScheduleLength * 2 + 5, rng);
      for (Format format : kFormats) {
        SCOPED_TRACE(::testing::Message()
                     << plugin_host::formatName(format) << " " << kind.label
                     << " at " << c.sampleRate << " Hz, blocks of " << c.block);
        HostedFilter filter(format, static_cast<int>(index), c.sampleRate);
        filter.activate();
        std::vector<ControlChange> changes;
        const Channels actual = runSchedule(filter, input, c.block, changes);
        const Channels expected =
            plugin_test::renderWithModel(kind, c.sampleRate, input, changes);
        ASSERT_TRUE(plugin_test::sameSignal(expected, actual));
      }
    }
  }
}

// The clamping itself, without the model: a value below the range gives
// the output of the lowest value, one above it that of the highest.
TEST(PluginControls, OutOfRangeValuesActAsTheNearestBound) {
  std::mt19937 rng(5);
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    const Channels input = plugin_test::noise(kind.channels, 2000, rng);
    for (int rate : {22050, 96000}) {
      for (bool above : {false, true}) {
        for (Format format : kFormats) {
          SCOPED_TRACE(::testing::Message()
                       << plugin_host::formatName(format) << " " << kind.label
                       << " at " << rate << (above ? " above" : " below"));
          HostedFilter outside(format, static_cast<int>(index), rate);
          HostedFilter bound(format, static_cast<int>(index), rate);
          for (int k = 0; k < kind.controlCount; ++k) {
            const plugins::Control& control = kind.controls[k];
            const double fraction =
                above ? control.maximumFraction : control.minimumFraction;
            outside.setControl(
                k, above ? 0.75f * rate
                         : 0.2f * static_cast<float>(fraction * rate));
            bound.setControl(k, static_cast<float>(fraction * rate));
          }
          outside.activate();
          bound.activate();
          const Channels a =
              plugin_test::runInBlocks(outside, input, 128, Buffers::Separate);
          const Channels b =
              plugin_test::runInBlocks(bound, input, 128, Buffers::Separate);
          EXPECT_TRUE(plugin_test::sameSignal(b, a));
        }
      }
    }
  }
}

// Instances at different rates, run block by block in turn and changing
// their controls, each give the output of a lone instance at their rate.
TEST(PluginControls, InstancesAtDifferentRatesKeepTheirOwnRate) {
  std::mt19937 rng(3);
  const int kRates[] = {44100, 96000, 8000};
  const unsigned long kBlock = 200;
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    const Channels input =
        plugin_test::noise(kind.channels, kBlock * kScheduleLength, rng);
    for (Format format : kFormats) {
      SCOPED_TRACE(::testing::Message()
                   << plugin_host::formatName(format) << " " << kind.label);
      std::vector<std::unique_ptr<HostedFilter>> filters;
      for (int rate : kRates) {
        filters.push_back(std::make_unique<HostedFilter>(
            format, static_cast<int>(index), rate));
        filters.back()->activate();
      }
      Channels outputs[3];
      std::vector<ControlChange> changes;
      for (auto& o : outputs) o.assign(kind.channels, std::vector<float>());
      for (std::size_t b = 0; b < kScheduleLength; ++b) {
        const unsigned long at = b * kBlock;
        changes.push_back(
            ControlChange{at, {kSchedule[b][0], kSchedule[b][1]}});
        for (std::size_t f = 0; f < filters.size(); ++f) {
          Channels block(kind.channels);
          for (int c = 0; c < kind.channels; ++c) {
            block[c].assign(input[c].begin() + at,
                            input[c].begin() + at + kBlock);
          }
          filters[f]->setControl(0, kSchedule[b][0]);
          filters[f]->setControl(1, kSchedule[b][1]);
          const Channels out = plugin_test::runInBlocks(
              *filters[f], block, kBlock, Buffers::Separate);
          for (int c = 0; c < kind.channels; ++c) {
            outputs[f][c].insert(outputs[f][c].end(), out[c].begin(),
                                 out[c].end());
          }
        }
      }
      for (std::size_t f = 0; f < filters.size(); ++f) {
        SCOPED_TRACE(::testing::Message() << "at " << kRates[f] << " Hz");
        EXPECT_TRUE(plugin_test::sameSignal(
            plugin_test::renderWithModel(kind, kRates[f], input, changes),
            outputs[f]));
      }
    }
  }
}

// An LV2 host's rate with a fraction: the filter is designed for the
// nearest whole rate, as a host's 44100 Hz passed as 44099.6 or 44100.4
// means, and a half rounds away from zero.
TEST(PluginControls, Lv2FractionalRateDesignsForTheNearestWholeRate) {
  std::mt19937 rng(17);
  struct Case {
    double hostRate;
    int designRate;
  };
  const Case kCases[] = {
      {44099.6, 44100}, {44100.4, 44100}, {47999.5, 48000}, {22050.5, 22051}};
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    const Channels input = plugin_test::noise(kind.channels, 1000, rng);
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message()
                   << kind.label << " at " << c.hostRate << " Hz");
      HostedFilter filter(Format::Lv2, static_cast<int>(index), c.hostRate);
      ASSERT_TRUE(filter.valid());
      filter.activate();
      const Channels actual =
          plugin_test::runInBlocks(filter, input, 256, Buffers::Separate);
      std::vector<float> controls;
      for (int k = 0; k < kind.controlCount; ++k) {
        controls.push_back(kind.controls[k].defaultHz);
      }
      controls.resize(2, 0.0f);
      const Channels expected = plugin_test::renderWithModel(
          kind, c.designRate, input, controls[0], controls[1]);
      ASSERT_TRUE(plugin_test::sameSignal(expected, actual));
    }
  }
}

// A rate the library cannot design at is refused at instantiation.
TEST(PluginControls, RateZeroIsRefused) {
  for (Format format : kFormats) {
    HostedFilter filter(format, 0, 0);
    EXPECT_FALSE(filter.valid()) << plugin_host::formatName(format);
  }
}

}  // namespace
