// Instances on several threads at once, each at its own rate and changing
// its controls every block so that they design all the time: each gives
// the output of a lone instance at its rate. Without the plugins' lock,
// one instance's DSP_Init would land between another's DSP_Init and design.
#include <gtest/gtest.h>

#include <thread>

#include "filter_catalogue.h"
#include "host_run.h"
#include "signal_compare.h"

namespace {

using plugin_host::Format;
using plugin_host::HostedFilter;
using plugin_test::Buffers;
using plugin_test::Channels;
using plugin_test::ControlChange;

constexpr unsigned long kBlock = 16;
constexpr unsigned long kFrames = 16000;
constexpr int kPasses = 3;

float frequencyAt(unsigned long frame) {
  return 200.0f + static_cast<float>((frame / kBlock) % 50) * 97.0f;
}

TEST(PluginConcurrency, InstancesAtDifferentRatesOnManyThreads) {
  struct Job {
    Format format;
    int index;
    int rate;
    Channels input, expected;
    std::vector<Channels> outputs;
  };
  const int kRates[] = {44100, 48000, 96000, 22050, 8000, 192000};
  std::vector<Job> jobs;
  std::mt19937 rng(42);
  for (int j = 0; j < 6; ++j) {
    Job job;
    job.format = j % 2 == 0 ? Format::Ladspa : Format::Lv2;
    job.index = (j * 3) % static_cast<int>(plugins::kFilterCount);
    job.rate = kRates[j];
    const plugins::FilterKind& kind = plugins::kFilters[job.index];
    job.input = plugin_test::noise(kind.channels, kFrames, rng);
    std::vector<ControlChange> changes;
    for (unsigned long at = 0; at < kFrames; at += kBlock) {
      changes.push_back(ControlChange{at, {frequencyAt(at), 150.0f}});
    }
    job.expected =
        plugin_test::renderWithModel(kind, job.rate, job.input, changes);
    jobs.push_back(std::move(job));
  }
  std::vector<std::thread> threads;
  for (Job& job : jobs) {
    threads.emplace_back([&job] {
      for (int pass = 0; pass < kPasses; ++pass) {
        HostedFilter filter(job.format, job.index, job.rate);
        filter.setControl(1, 150.0f);
        filter.activate();
        job.outputs.push_back(plugin_test::runInBlocks(
            filter, job.input, kBlock, Buffers::InPlace,
            [&](unsigned long frame) {
              filter.setControl(0, frequencyAt(frame));
            }));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Job& job : jobs) {
    for (const Channels& output : job.outputs) {
      EXPECT_TRUE(plugin_test::sameSignal(job.expected, output))
          << plugin_host::formatName(job.format) << " "
          << plugins::kFilters[job.index].label << " at " << job.rate;
    }
  }
}

}  // namespace
