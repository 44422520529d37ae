// Any host block size and any buffer arrangement gives the output of the
// scalar model, bit for bit, in both formats: the plugin splits each block
// into library calls that keep the filter history.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter_catalogue.h"
#include "host_run.h"
#include "signal_compare.h"

namespace {

using plugin_host::Format;
using plugin_host::HostedFilter;
using plugin_test::Buffers;
using plugin_test::Channels;

constexpr Format kFormats[] = {Format::Ladspa, Format::Lv2};
// Around the 256-frame calls, and beyond the largest usual host block.
constexpr unsigned long kBlockSizes[] = {1,   7,    64,   255,  256,
                                         257, 4096, 8192, 10000};
constexpr unsigned long kFrames = 12000;

// Settings inside the range at every rate the tests use.
float frequencyOf(const plugins::FilterKind& kind) {
  return kind.response == plugins::Response::Highpass ? 300.0f : 2500.0f;
}

// Noise with awkward stretches: signed zeros and denormals in the middle,
// where the filter must carry them, and with `nonFinite` an infinity and a
// NaN near the end (after which the output is NaN).
Channels testSignal(int channels, bool nonFinite, std::mt19937& rng) {
  Channels signal = plugin_test::noise(channels, kFrames, rng);
  for (auto& channel : signal) {
    for (unsigned long i = 5000; i < 5300; ++i) {
      channel[i] = (i % 3 == 0)   ? -0.0f
                   : (i % 3 == 1) ? std::numeric_limits<float>::denorm_min()
                                  : 0.0f;
    }
    if (nonFinite) {
      channel[kFrames - 40] = std::numeric_limits<float>::infinity();
      channel[kFrames - 20] = std::numeric_limits<float>::quiet_NaN();
    }
  }
  return signal;
}

struct Arrangement {
  Buffers buffers;
  int sampleRate;
  bool nonFinite;
};
constexpr Arrangement kArrangements[] = {
    {Buffers::Separate, 44100, false},
    {Buffers::Separate, 96000, true},
    {Buffers::InPlace, 48000, false},
    {Buffers::Crossed, 48000, false},
};

TEST(PluginHostBlocks, EveryBlockSizeAndLayoutMatchesTheModel) {
  std::mt19937 rng(20261223);
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    for (const Arrangement& a : kArrangements) {
      if (a.buffers == Buffers::Crossed && kind.channels == 1) continue;
      const Channels input = testSignal(kind.channels, a.nonFinite, rng);
      const Channels expected = plugin_test::renderWithModel(
          kind, a.sampleRate, input, frequencyOf(kind), 400.0f);
      for (Format format : kFormats) {
        for (unsigned long block : kBlockSizes) {
          SCOPED_TRACE(::testing::Message()
                       << plugin_host::formatName(format) << " " << kind.label
                       << " at " << a.sampleRate << " Hz, "
                       << plugin_test::buffersName(a.buffers) << ", blocks of "
                       << block);
          HostedFilter filter(format, static_cast<int>(index), a.sampleRate);
          ASSERT_TRUE(filter.valid());
          filter.setControl(0, frequencyOf(kind));
          filter.setControl(1, 400.0f);
          filter.activate();
          const Channels actual =
              plugin_test::runInBlocks(filter, input, block, a.buffers);
          ASSERT_TRUE(plugin_test::sameSignal(expected, actual));
          if (format == Format::Lv2) {
            EXPECT_EQ(filter.latency(), 0.0f);
          }
        }
      }
    }
  }
}

// What else a host may do between blocks leaves the output that of a fresh
// instance run straight through: activate() again after a first run starts
// from silence, not from where the first run ended; runs of zero frames
// between blocks do nothing.
TEST(PluginHostBlocks, ActivateAgainAndEmptyRunsKeepTheOutput) {
  using Run = Channels (*)(HostedFilter&, const Channels&);
  struct Case {
    const char* name;
    Run run;
  };
  const Case kCases[] = {
      {"activate after a first run",
       [](HostedFilter& filter, const Channels& input) {
         plugin_test::runInBlocks(filter, input, 512, Buffers::Separate);
         filter.activate();
         return plugin_test::runInBlocks(filter, input, 512, Buffers::Separate);
       }},
      {"empty runs between blocks",
       [](HostedFilter& filter, const Channels& input) {
         return plugin_test::runInBlocks(filter, input, 100, Buffers::Separate,
                                         [&](unsigned long) {
                                           float* none[2] = {nullptr, nullptr};
                                           filter.run(none, none, 0);
                                         });
       }},
  };
  std::mt19937 rng(7);
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    const Channels input = plugin_test::noise(kind.channels, 3000, rng);
    const Channels expected =
        plugin_test::renderWithModel(kind, 48000, input, 1000.0f, 200.0f);
    for (const Case& c : kCases) {
      for (Format format : kFormats) {
        SCOPED_TRACE(::testing::Message()
                     << plugin_host::formatName(format) << " " << kind.label
                     << ": " << c.name);
        HostedFilter filter(format, static_cast<int>(index), 48000);
        filter.setControl(0, 1000.0f);
        filter.setControl(1, 200.0f);
        filter.activate();
        EXPECT_TRUE(plugin_test::sameSignal(expected, c.run(filter, input)));
      }
    }
  }
}

}  // namespace
