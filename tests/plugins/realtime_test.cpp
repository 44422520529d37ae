// run() is safe on a real-time audio thread in both formats: it allocates
// nothing and makes no system call, also when the controls change (the
// redesign under the plugins' lock), for the first design after activate()
// and for host blocks above the library's 256-frame calls. Checked as the
// library's own real-time tests check the library: a counter of every heap
// operation, and a seccomp filter that traps every system call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "filter_catalogue.h"
#include "plugin_host.h"
#include "syscall_sandbox.h"

namespace {

using plugin_host::Format;
using plugin_host::HostedFilter;

constexpr unsigned long kBlocks[] = {1, 255, 256, 257, 4096, 8192, 10000};

// Every plugin of both formats, activated, with its buffers, all made
// before the checked part.
struct Rig {
  std::vector<std::unique_ptr<HostedFilter>> filters;
  std::vector<float> in[2], out[2];
  Rig() {
    for (Format format : {Format::Ladspa, Format::Lv2}) {
      for (std::size_t i = 0; i < plugins::kFilterCount; ++i) {
        filters.push_back(
            std::make_unique<HostedFilter>(format, static_cast<int>(i), 44100));
      }
    }
    for (int c = 0; c < 2; ++c) {
      in[c].assign(10000, 0.25f);
      out[c].assign(10000, 0.0f);
    }
  }
  // Activates every filter and runs each block size, with new control
  // values before every block.
  void work() {
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    float frequency = 300.0f;
    for (auto& filter : filters) {
      filter->activate();
      for (unsigned long frames : kBlocks) {
        frequency *= 1.37f;
        if (frequency > 15000.0f) frequency = 40.0f;
        filter->setControl(0, frequency);
        filter->setControl(1, frequency / 4);
        filter->run(ins, outs, frames);
      }
      // The same values again: no redesign.
      filter->run(ins, outs, 300);
    }
  }
};

TEST(PluginRealtime, RunAllocatesNothing) {
  Rig rig;
  const long before = hardening::heapOperations();
  rig.work();
  EXPECT_EQ(hardening::heapOperations(), before);
}

TEST(PluginRealtime, RunMakesNoSystemCall) {
  Rig rig;
  const hardening::SandboxReport report = hardening::runWithoutSystemCalls(
      [](void* context) { static_cast<Rig*>(context)->work(); }, &rig);
  ASSERT_TRUE(report.installed);
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(report.attempts, 0)
      << "first system call attempted: " << report.firstAttempt;
}

}  // namespace
