// The buffer and mixing functions against the literal loop, VOLK's matching
// kernel, memcpy/memset moving as many bytes, and the measured L1 bound of
// the core.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "blockdsp.h"
#include "harness.h"
#include "l1_probes.h"
#include "plain_loops.h"
#include "registry.h"
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
#include "volk_peer.h"
#endif

namespace {

using bench::Floats;
using bench::Kernel;
using bench::Peer;

using Op = void (*)(float* dst, const float* src, unsigned long n);

constexpr float kGain = 0.5f;
constexpr float kRightGain = 0.25f;
// Amp scales one buffer over and over: -1 keeps its values as they are.
constexpr float kAmpGain = -1.0f;

struct BufferFunction {
  const char* name;
  int dstPerUnit, srcPerUnit;  // floats per frame or sample
  int loadBytes, storeBytes;   // per unit, at the minimum
  Op ours, plain;
  Op volk;    // null: VOLK has no such kernel
  bool fill;  // compared with memset rather than memcpy
};

const BufferFunction kFunctions[] = {
    {"Zero", 1, 0, 0, 4,
     [](float* d, const float*, unsigned long n) { DSP_Zero(d, n); },
     [](float* d, const float*, unsigned long n) { plain::zero(d, n); },
     nullptr, true},
    {"Copy", 1, 1, 4, 4,
     [](float* d, const float* s, unsigned long n) { DSP_Copy(d, s, n); },
     [](float* d, const float* s, unsigned long n) { plain::copy(d, s, n); },
     nullptr, false},
    {"Copy.gain", 1, 1, 4, 4,
     [](float* d, const float* s, unsigned long n) {
       DSP_Copy(d, s, n, kGain);
     },
     [](float* d, const float* s, unsigned long n) {
       plain::copy(d, s, n, kGain);
     },
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
     [](float* d, const float* s, unsigned long n) {
       volk_peer::scale(d, s, static_cast<unsigned>(n), kGain);
     },
#else
     nullptr,
#endif
     false},
    {"Add", 1, 1, 8, 4,
     [](float* d, const float* s, unsigned long n) { DSP_Add(d, s, n); },
     [](float* d, const float* s, unsigned long n) { plain::add(d, s, n); },
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
     [](float* d, const float* s, unsigned long n) {
       volk_peer::add(d, d, s, static_cast<unsigned>(n));
     },
#else
     nullptr,
#endif
     false},
    {"Add.gain", 1, 1, 8, 4,
     [](float* d, const float* s, unsigned long n) { DSP_Add(d, s, n, kGain); },
     [](float* d, const float* s, unsigned long n) {
       plain::add(d, s, n, kGain);
     },
     nullptr, false},
    {"Amp", 1, 0, 4, 4,
     [](float* d, const float*, unsigned long n) { DSP_Amp(d, n, kAmpGain); },
     [](float* d, const float*, unsigned long n) {
       plain::amp(d, n, kAmpGain);
     },
#ifdef BLOCKDSP_BENCH_HAVE_VOLK
     [](float* d, const float*, unsigned long n) {
       volk_peer::scale(d, d, static_cast<unsigned>(n), kAmpGain);
     },
#else
     nullptr,
#endif
     false},
    {"AddM2S", 2, 1, 12, 8,
     [](float* d, const float* s, unsigned long n) { DSP_AddM2S(d, s, n); },
     [](float* d, const float* s, unsigned long n) { plain::addM2S(d, s, n); },
     nullptr, false},
    {"AddM2S.gain", 2, 1, 12, 8,
     [](float* d, const float* s, unsigned long n) {
       DSP_AddM2S(d, s, n, kGain);
     },
     [](float* d, const float* s, unsigned long n) {
       plain::addM2S(d, s, n, kGain);
     },
     nullptr, false},
    {"AddM2S.pan", 2, 1, 12, 8,
     [](float* d, const float* s, unsigned long n) {
       DSP_AddM2S(d, s, n, kGain, kRightGain);
     },
     [](float* d, const float* s, unsigned long n) {
       plain::addM2S(d, s, n, kGain, kRightGain);
     },
     nullptr, false},
    {"AddS2S", 2, 2, 16, 8,
     [](float* d, const float* s, unsigned long n) {
       DSP_AddS2S(d, s, n, kGain);
     },
     [](float* d, const float* s, unsigned long n) {
       plain::addS2S(d, s, n, kGain);
     },
     nullptr, false},
};

// The loops take the buffer addresses once, before they start, so that
// they stay in registers: read from the buffers' records after every call,
// each read could wait on the call's last stores where its address aliases
// theirs (in the low 12 bits), which would time that instead of the call.
Kernel opKernel(Op op, long units, int dstPerUnit, int srcPerUnit) {
  auto dst = std::make_shared<Floats>(dstPerUnit * units, 0.5f);
  auto src = std::make_shared<Floats>(std::max(1, srcPerUnit) * units, 0.25f);
  return [op, units, dst, src](long reps) {
    float* const d = dst->data();
    const float* const s = src->data();
    for (long r = 0; r < reps; ++r) {
      op(d, s, static_cast<unsigned long>(units));
      bench::touch(d);
    }
  };
}

// memcpy or memset over as many samples as our destination holds; its time
// is scaled to the bytes our call moves.
Peer bandwidthPeer(const BufferFunction& f, long units) {
  const long samples = f.dstPerUnit * units;
  auto dst = std::make_shared<Floats>(samples, 0.5f);
  auto src = std::make_shared<Floats>(samples, 0.25f);
  const double ourBytes = double(f.loadBytes + f.storeBytes) * units;
  if (f.fill) {
    return Peer{"memset",
                [dst, samples](long reps) {
                  float* const d = dst->data();
                  for (long r = 0; r < reps; ++r) {
                    std::memset(d, 0, samples * sizeof(float));
                    bench::touch(d);
                  }
                },
                ourBytes / (4.0 * samples)};
  }
  return Peer{"memcpy",
              [dst, src, samples](long reps) {
                float* const d = dst->data();
                const float* const s = src->data();
                for (long r = 0; r < reps; ++r) {
                  std::memcpy(d, s, samples * sizeof(float));
                  bench::touch(d);
                }
              },
              ourBytes / (8.0 * samples)};
}

// The core's L1 bound: the probe with the same pattern of loads and stores
// (l1_probes.h), run in the same rounds as our call with the widest vectors
// this CPU has, its time scaled to the bytes our call moves.
Peer l1Peer(const BufferFunction& f, long units) {
  const int pattern = l1_probes::patternFor(f.loadBytes, f.storeBytes);
  const double bytes = double(f.loadBytes + f.storeBytes) * units;
  constexpr long kPasses = 4;  // a few hundred cycles per call of the peer
  return Peer{"L1",
              [pattern](long reps) { l1_probes::run(pattern, kPasses * reps); },
              bytes / (l1_probes::bytesPerPass(pattern) * kPasses)};
}

}  // namespace

void registerBufferBenchmarks() {
#ifndef BLOCKDSP_BENCH_HAVE_VOLK
  bench::note("VOLK not found at build time (libvolk2-dev): skipped");
#endif
  for (const BufferFunction& f : kFunctions) {
    for (long n : bench::kSizes) {
      if (bench::options().smoke && n != bench::kSizes[0]) continue;
      auto ours = [&] {
        return opKernel(f.ours, n, f.dstPerUnit, f.srcPerUnit);
      };
      bench::registerPair(
          f.name, n, n, ours(),
          Peer{"plain", opKernel(f.plain, n, f.dstPerUnit, f.srcPerUnit)});
      if (f.volk != nullptr) {
        bench::registerPair(
            f.name, n, n, ours(),
            Peer{"volk", opKernel(f.volk, n, f.dstPerUnit, f.srcPerUnit)});
      }
      bench::registerPair(f.name, n, n, ours(), bandwidthPeer(f, n));
      bench::registerPair(f.name, n, n, ours(), l1Peer(f, n));
    }
  }
}
