// blockdsp's benchmarks: every processing function against its peers, in
// paired rounds. `--smoke` runs each benchmark once at the smallest size.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "blockdsp.h"
#include "harness.h"
#include "registry.h"
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
#include "volk_peer.h"
#endif

namespace {

// The file the loader took DSP_Init from: the baseline or the x86-64-v3 copy.
std::string loadedLibrary() {
  Dl_info info{};
  void (*fn)(int) = &DSP_Init;
  void* addr = nullptr;
  std::memcpy(&addr, &fn, sizeof addr);
  if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr) return "?";
  return info.dli_fname;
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

  const std::string lib = loadedLibrary();
  const bool v3 = lib.find("glibc-hwcaps/x86-64-v3/") != std::string::npos;
  benchmark::AddCustomContext("blockdsp", lib);
  benchmark::AddCustomContext("blockdsp_vector_bytes", v3 ? "32" : "16");
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
  benchmark::AddCustomContext("volk_machine", volk_peer::machine());
#endif
  registerFilterBenchmarks();
  registerBufferBenchmarks(v3 ? 32 : 16);

  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
