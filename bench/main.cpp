// blockdsp's benchmarks: every processing function against its peers, in
// paired rounds. `--smoke` runs each benchmark once at the smallest size.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "blockdsp.h"
#include "core_clock.h"
#include "harness.h"
#include "l1_probes.h"
#include "registry.h"
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
#include "volk_peer.h"
#endif

namespace {

// The file the loader took DSP_Init from: the portable copy or one of the
// glibc-hwcaps copies.
std::string loadedLibrary() {
  Dl_info info{};
  void (*fn)(int) = &DSP_Init;
  void* addr = nullptr;
  std::memcpy(&addr, &fn, sizeof addr);
  if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr) return "?";
  return info.dli_fname;
}

std::string format(const char* f, double x) {
  char text[64];
  std::snprintf(text, sizeof text, f, x);
  return text;
}

std::string describe(const core_clock::Reading& r) {
  return format("%.3f GHz", r.addGhz) +
         " from the register-add chain (used), " +
         format("%.3f GHz", r.multiplyGhz) + " from the multiply chain (" +
         format("%.1f%%", 100 * r.disagreement) + " apart)";
}

std::string describe(const l1_probes::Rates& r) {
  std::string out = std::string(r.isa) + ", " + std::to_string(r.vectorBytes) +
                    "-byte vectors:";
  for (int p = 0; p < l1_probes::kPatternCount; ++p) {
    out += std::string(p ? ", " : " ") + l1_probes::kPatterns[p].name + " " +
           format("%.1f", r.bytesPerCycle[p]);
  }
  return out + " bytes per cycle";
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options o;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      o.smoke = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  bench::setOptions(o);
  int n = static_cast<int>(args.size());

  benchmark::AddCustomContext("blockdsp", loadedLibrary());
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
  benchmark::AddCustomContext("volk_machine", volk_peer::machine());
#endif
  // The clock and the L1 rates are measured before any benchmark runs;
  // every cycle figure and L1 bound below rests on them.
  const core_clock::Reading clock = core_clock::read();
  benchmark::AddCustomContext("clock", describe(clock));
  if (clock.disagreement > core_clock::kMaxDisagreement) {
    bench::note("the two clock chains disagree by more than " +
                format("%.0f%%", 100 * core_clock::kMaxDisagreement) +
                ": the cycle figures and the L1 bound are not to be trusted");
  }
  benchmark::AddCustomContext("l1_probes", describe(l1_probes::measured()));
  registerFilterBenchmarks();
  registerBufferBenchmarks();

  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
