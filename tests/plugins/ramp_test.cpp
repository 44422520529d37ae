// A control ramp applied between blocks, as a host automates a parameter:
// the frequency sweeps from 200 Hz to 8 kHz over 10 s (exponentially, set
// before every block; blocks of 1, 64 and 4096 frames) on a 100 Hz tone at
// 48 kHz.
//
// Criterion: the largest sample-to-sample step of the ramped output is at
// most 1.25 times the largest step of an offline render at either fixed
// end setting (200 Hz or 8 kHz). The tone changes slowly, so at both ends
// its steps are small; a reset or any other discontinuity on a redesign
// makes a step of the order of the tone's amplitude. The test shows that
// the criterion sees such a click: the same ramp with the history reset at
// every redesign (rendered with the scalar model) fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "filter_catalogue.h"
#include "host_run.h"
#include "scalar_model.h"

namespace {

using plugin_host::Format;
using plugin_host::HostedFilter;
using plugin_test::Buffers;
using plugin_test::Channels;

constexpr int kRate = 48000;
constexpr unsigned long kFrames = 10 * kRate;
constexpr unsigned long kBlocks[] = {1, 64, 4096};
constexpr float kStart = 200.0f;
constexpr float kEnd = 8000.0f;
constexpr float kBandwidth = 100.0f;
constexpr double kAllowance = 1.25;

float rampAt(unsigned long frame) {
  const double t = double(frame) / double(kFrames);
  return static_cast<float>(kStart * std::pow(double(kEnd) / kStart, t));
}

Channels tone() {
  Channels signal(1, std::vector<float>(kFrames));
  for (unsigned long i = 0; i < kFrames; ++i) {
    signal[0][i] = static_cast<float>(
        0.5 * std::sin(2 * 3.141592653589793 * 100.0 * double(i) / kRate));
  }
  return signal;
}

double largestStep(const std::vector<float>& x) {
  double step = 0.0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    step = std::max(step, std::fabs(double(x[i]) - double(x[i - 1])));
  }
  return step;
}

// The fault the criterion must catch: the ramp with a reset at every
// redesign.
std::vector<float> rampWithResets(const plugins::FilterKind& kind,
                                  const Channels& input, unsigned long block) {
  std::vector<float> out = input[0];
  model::init(kRate);
  CBWState state{};
  for (unsigned long at = 0; at < kFrames; at += block) {
    const float f = rampAt(at);
    plugin_test::designWithModel(state, kind.response, f, kBandwidth);
    model::reset(state);
    model::work(state, out.data() + at, std::min(block, kFrames - at), 3);
  }
  return out;
}

TEST(PluginRamp, SweepBetweenBlocksMakesNoClick) {
  const Channels input = tone();
  for (std::size_t index = 0; index < plugins::kFilterCount; ++index) {
    const plugins::FilterKind& kind = plugins::kFilters[index];
    if (kind.channels != 1) continue;
    const double atStart = largestStep(plugin_test::renderWithModel(
        kind, kRate, input, kStart, kBandwidth)[0]);
    const double atEnd = largestStep(
        plugin_test::renderWithModel(kind, kRate, input, kEnd, kBandwidth)[0]);
    const double limit = kAllowance * std::max(atStart, atEnd);
    for (unsigned long block : kBlocks) {
      for (Format format : {Format::Ladspa, Format::Lv2}) {
        SCOPED_TRACE(::testing::Message()
                     << plugin_host::formatName(format) << " " << kind.label
                     << ", blocks of " << block);
        HostedFilter filter(format, static_cast<int>(index), kRate);
        filter.setControl(1, kBandwidth);
        filter.activate();
        const Channels ramped = plugin_test::runInBlocks(
            filter, input, block, Buffers::InPlace,
            [&](unsigned long frame) { filter.setControl(0, rampAt(frame)); });
        EXPECT_LE(largestStep(ramped[0]), limit)
            << "fixed ends: " << atStart << " and " << atEnd;
      }
      // With one frame per block a reset before every frame is no click
      // but a filter without memory, so the fault is shown on longer ones.
      if (block > 1) {
        EXPECT_GT(largestStep(rampWithResets(kind, input, block)), limit)
            << kind.label << ", blocks of " << block
            << ": the criterion misses a reset per block";
      }
    }
  }
}

}  // namespace
