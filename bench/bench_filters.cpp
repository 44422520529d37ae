// The filter processing functions against the literal loop, liquid-dsp's IIR
// filter and the latency limit of the recurrence; stereo also against our
// own mono filter over the same number of frames.
#include <memory>
#include <string>
#include <vector>

#include "blockdsp.h"
#include "filter_priming.h"
#include "harness.h"
#include "limits.h"
#include "plain_loops.h"
#include "registry.h"
#ifdef BLOCKDSP_BENCH_HAVE_LIQUID
#include "liquid_peer.h"
#endif

namespace {

using bench::Floats;
using bench::Kernel;
using bench::Peer;

// A lowpass at 1 kHz (48 kHz rate), with a history that keeps the output
// well inside the normal range.
std::shared_ptr<CBWState> designed() {
  auto s = std::make_shared<CBWState>();
  DSP_Init(48000);
  DSP_BW_InitLowpass(*s, 1000.0f);
  return s;
}

using WorkFn = bool (*)(CBWState&, float*, unsigned long, int);

Kernel filterKernel(WorkFn fn, int mode, long frames, int channels) {
  auto s = designed();
  auto buf = std::make_shared<Floats>(channels * frames, 0.25f);
  return [fn, mode, frames, s, buf](long reps) {
    for (long r = 0; r < reps; ++r) {
      bench::primeFilter(*s, mode);
      fn(*s, buf->data(), static_cast<unsigned long>(frames), mode);
      bench::touch(buf->data());
    }
  };
}

// The latency limit over the same frames, for one channel, carried from
// call to call as a filter's history is. The feedback coefficient keeps the
// chain's values normal: its latency does not depend on them otherwise.
Kernel chainKernel(bool fma, long frames) {
  auto t = std::make_shared<std::vector<double>>(frames, 0.125);
  auto out = std::make_shared<Floats>(frames, 0.0f);
  auto y = std::make_shared<float>(0.5f);
  constexpr double kB1 = 0.5;
  return [fma, frames, t, out, y](long reps) {
    const unsigned long n = static_cast<unsigned long>(frames);
    for (long r = 0; r < reps; ++r) {
      *y = fma ? limits::latencyChainFma(t->data(), out->data(), n, kB1, *y)
               : limits::latencyChain(t->data(), out->data(), n, kB1, *y);
      bench::touch(out->data());
    }
  };
}

#ifdef BLOCKDSP_BENCH_HAVE_LIQUID
Kernel liquidKernel(long frames, int channels) {
  auto f = std::make_shared<liquid_peer::Filter>(*designed(), channels);
  auto buf = std::make_shared<Floats>(channels * frames, 0.25f);
  return [f, frames, channels, buf](long reps) {
    for (long r = 0; r < reps; ++r) {
      if (channels == 1) {
        f->runMono(buf->data(), static_cast<unsigned>(frames));
      } else {
        f->runStereo(buf->data(), static_cast<unsigned>(frames));
      }
      bench::touch(buf->data());
    }
  };
}
#endif

}  // namespace

void registerFilterBenchmarks() {
  const bool fma = limits::cpuHasFma();
  if (!fma)
    bench::note("this CPU has no FMA: the FMA latency limit is skipped");
#ifndef BLOCKDSP_BENCH_HAVE_LIQUID
  bench::note("liquid-dsp not found at build time (libliquid-dev): skipped");
#endif
  for (long n : bench::kSizes) {
    if (bench::options().smoke && n != bench::kSizes[0]) continue;
    for (int mode = 0; mode < 4; ++mode) {
      const std::string fn = "BW_Work.mode" + std::to_string(mode);
      auto ours = [&] { return filterKernel(&DSP_BW_Work, mode, n, 1); };
      bench::registerPair(
          fn, n, n, ours(),
          Peer{"plain", filterKernel(&plain::work, mode, n, 1)});
#ifdef BLOCKDSP_BENCH_HAVE_LIQUID
      bench::registerPair(fn, n, n, ours(), Peer{"liquid", liquidKernel(n, 1)});
#endif
      bench::registerPair(fn, n, n, ours(),
                          Peer{"chain", chainKernel(false, n)});
      if (fma) {
        bench::registerPair(fn, n, n, ours(),
                            Peer{"chain_fma", chainKernel(true, n)});
      }
    }
    for (int mode = 0; mode < 4; ++mode) {
      const std::string fn = "BW_WorkStereo.mode" + std::to_string(mode);
      auto ours = [&] { return filterKernel(&DSP_BW_WorkStereo, mode, n, 2); };
      bench::registerPair(
          fn, n, n, ours(),
          Peer{"plain", filterKernel(&plain::workStereo, mode, n, 2)});
#ifdef BLOCKDSP_BENCH_HAVE_LIQUID
      bench::registerPair(fn, n, n, ours(), Peer{"liquid", liquidKernel(n, 2)});
#endif
      bench::registerPair(fn, n, n, ours(),
                          Peer{"mono", filterKernel(&DSP_BW_Work, mode, n, 1)});
    }
  }
}
