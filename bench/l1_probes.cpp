#include "l1_probes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "limits.h"

namespace l1_probes {
namespace {

// Plain vectors of the compiler's: the probe is written once and the
// function it is inlined into decides the instructions by its target.
typedef int Vec16 __attribute__((vector_size(16)));
typedef int Vec32 __attribute__((vector_size(32)));
typedef int Vec64 __attribute__((vector_size(64)));
// AVX without AVX2 has 32-byte float arithmetic but no 32-byte integer
// arithmetic. The streams hold zeros, so float sums stay zero: no
// denormals, no slow path.
typedef float Floats32 __attribute__((vector_size(32)));

// Each stream holds this many bytes. The destination starts one and a half
// streams past the source, so that no load reads an address 4 KiB away
// from a store just before it (which some cores take for a dependency);
// with the widest destination (two streams) that is 14 KiB, inside the L1
// of any x86-64 core.
constexpr long kStreamBytes = 4096;
constexpr long kDestinationOffset = kStreamBytes + kStreamBytes / 2;
constexpr long kAreaBytes = kDestinationOffset + 2 * kStreamBytes;
constexpr long kRepeats = 128;  // passes over the streams per call

// Ends every step: keeps the compiler from turning a loop into a call of
// memcpy or memset, or from merging passes.
inline void fence() { asm volatile("" ::: "memory"); }

// `reps` passes of pattern `p` over n vectors of the source (s) and as many,
// or twice as many, of the destination (d), as one loop that wraps around
// the streams (n is a power of two), so that no loop exit is mispredicted
// at the end of each pass. Unrolled eight times, with independent
// accumulators, so that only the memory ports set the pace.
template <typename V>
[[gnu::always_inline]] inline void probe(int p, V* d, const V* s, long n,
                                         long reps) {
  const long mask = n - 1;
  const long steps = n * reps;
  switch (p) {
    case 0: {
      V a0{}, a1{}, a2{}, a3{}, a4{}, a5{}, a6{}, a7{};
      for (long j = 0; j < steps; j += 8) {
        const V* v = s + (j & mask);
        a0 += v[0];
        a1 += v[1];
        a2 += v[2];
        a3 += v[3];
        a4 += v[4];
        a5 += v[5];
        a6 += v[6];
        a7 += v[7];
        fence();
      }
      d[0] = ((a0 + a1) + (a2 + a3)) + ((a4 + a5) + (a6 + a7));
      break;
    }
    case 1: {
      const V c = s[0];
      for (long j = 0; j < steps; j += 8) {
        V* w = d + (j & mask);
        for (int k = 0; k < 8; ++k) w[k] = c;
        fence();
      }
      break;
    }
    case 2:
      for (long j = 0; j < steps; j += 8) {
        const long i = j & mask;
        for (int k = 0; k < 8; ++k) d[i + k] = s[i + k];
        fence();
      }
      break;
    case 3:
      for (long j = 0; j < steps; j += 8) {
        const long i = j & mask;
        for (int k = 0; k < 8; ++k) d[i + k] += s[i + k];
        fence();
      }
      break;
    default:
      for (long j = 0; j < steps; j += 4) {
        const long i = j & mask;
        for (int k = 0; k < 4; ++k) {
          const V x = s[i + k];
          d[2 * (i + k)] += x;
          d[2 * (i + k) + 1] += x;
        }
        fence();
      }
      break;
  }
}

using ProbeFn = void (*)(int, void*, const void*, long);

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void probe64(int p, void* d, const void* s,
                                                long reps) {
  probe(p, static_cast<Vec64*>(d), static_cast<const Vec64*>(s),
        kStreamBytes / 64, reps);
}
__attribute__((target("avx2"))) void probe32(int p, void* d, const void* s,
                                             long reps) {
  probe(p, static_cast<Vec32*>(d), static_cast<const Vec32*>(s),
        kStreamBytes / 32, reps);
}
__attribute__((target("avx"))) void probe32f(int p, void* d, const void* s,
                                             long reps) {
  probe(p, static_cast<Floats32*>(d), static_cast<const Floats32*>(s),
        kStreamBytes / 32, reps);
}
#endif
void probe16(int p, void* d, const void* s, long reps) {
  probe(p, static_cast<Vec16*>(d), static_cast<const Vec16*>(s),
        kStreamBytes / 16, reps);
}

struct Isa {
  const char* name;
  int vectorBytes;
  ProbeFn run;
};

// The widest vectors this CPU and its operating system run.
Isa widest() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return {"AVX-512", 64, probe64};
  if (__builtin_cpu_supports("avx2")) return {"AVX2", 32, probe32};
  if (__builtin_cpu_supports("avx")) return {"AVX", 32, probe32f};
  return {"SSE2", 16, probe16};
#else
  return {"generic", 16, probe16};
#endif
}

double timeNs(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// Each probe's best time against the add chain's best, over many short
// rounds that run every probe and the chain in turn: on a shared core the
// other work only ever slows a round, and now and then leaves one alone.
// About 30 ms in all.
// The streams every probe runs over, allocated once.
char* area() {
  static char* const mem = [] {
    char* m = static_cast<char*>(std::aligned_alloc(64, kAreaBytes));
    std::memset(m, 0, kAreaBytes);
    return m;
  }();
  return mem;
}

void runOn(const Isa& isa, int pattern, long passes) {
  isa.run(pattern, area() + kDestinationOffset, area(), passes);
}

Rates measure() {
  constexpr int kRounds = 1000;
  constexpr long kSpinBlocks = 100;  // 10,000 cycles of the add chain
  const Isa isa = widest();
  Rates out{isa.name, isa.vectorBytes, {}};
  double best[kPatternCount];
  for (int p = 0; p < kPatternCount; ++p) {
    runOn(isa, p, 1);  // caches and pages warm
    best[p] = timeNs([&isa, p] { runOn(isa, p, kRepeats); });
  }
  const auto spin = [] { limits::spinCycles(kSpinBlocks); };
  double bestSpin = timeNs(spin);
  for (int r = 0; r < kRounds; ++r) {
    for (int p = 0; p < kPatternCount; ++p) {
      best[p] =
          std::min(best[p], timeNs([&isa, p] { runOn(isa, p, kRepeats); }));
    }
    bestSpin = std::min(bestSpin, timeNs(spin));
  }
  const double nsPerCycle = bestSpin / (100.0 * kSpinBlocks);
  for (int p = 0; p < kPatternCount; ++p) {
    out.bytesPerCycle[p] = bytesPerPass(p) * kRepeats / (best[p] / nsPerCycle);
  }
  return out;
}

}  // namespace

const Rates& measured() {
  static const Rates rates = measure();
  return rates;
}

int patternFor(int loadBytes, int storeBytes) {
  for (int p = 0; p < kPatternCount; ++p) {
    if (loadBytes * kPatterns[p].stores == storeBytes * kPatterns[p].loads) {
      return p;
    }
  }
  return -1;
}

double bytesPerPass(int pattern) {
  // A pass takes one step per source vector (the store-only probe: per
  // destination vector), each step moving loads + stores vectors.
  const Pattern& p = kPatterns[pattern];
  return double(kStreamBytes) * (p.loads + p.stores);
}

void run(int pattern, long passes) {
  static const Isa isa = widest();
  runOn(isa, pattern, passes);
}

}  // namespace l1_probes
