// Times every processing function at 128 and 2048 (samples for the buffer
// operations, frames for the mixers and the filters), one line per case:
// "<function> <count> <nanoseconds per call>". Built natively and with
// Emscripten from this one source (bench/wasm_speed.sh), so that the
// WebAssembly builds under Node and the native copy run the same calls.
// Each figure is the best of 31 rounds of at least 2 ms each: short
// rounds, so that on a busy machine some run unpreempted. Every case
// is its own loop around a direct call, and the buffers start on a 64-byte
// boundary in every build, the source at the same distance after the
// destination: timing through a type-erased callable would add
// WebAssembly's indirect calls (several per call, costing more than a
// 128-sample kernel under Node), and Emscripten's malloc aligns to 8 bytes
// only, where the native one aligns to 16, which would give the builds
// different heads and split vectors.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "blockdsp.h"

namespace {

template <class Call>
double nanosecondsPerCall(Call call) {
  using Clock = std::chrono::steady_clock;
  long calls = 1;
  for (;;) {  // calls per round: enough for 2 ms
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) call();
    const double ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (ns > 2e6) break;
    calls *= 2;
  }
  double best = 1e300;
  for (int round = 0; round < 31; ++round) {
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) call();
    const double ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (ns / calls < best) best = ns / calls;
  }
  return best;
}

// Audio-range samples, from a fixed generator.
std::vector<float> samples(std::size_t n, std::uint32_t seed) {
  std::vector<float> v(n);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return v;
}

// The first float of v on a 64-byte boundary (v holds 16 floats more
// than it is used for).
float* aligned(std::vector<float>& v) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(v.data());
  return v.data() + (64 - address % 64) % 64 / sizeof(float);
}

// Where the source starts after the destination (2 n floats), in floats:
// the same in every build (bench/wasm_js_calls.mjs too), and far from a
// multiple of 4 KiB (3136 and 18496 bytes), so that no build's loads of src
// falsely wait on its stores to dst.
unsigned long sourceOffset(unsigned long n) { return 2 * n + 528; }

// One line for `call`, from fresh samples in dst: no function starts from
// another's overflowed or denormal values.
template <class Call>
void report(const char* name, unsigned long n, float* dst, Call call) {
  const std::vector<float> fresh = samples(2 * n, 1);
  std::copy(fresh.begin(), fresh.end(), dst);
  std::printf("%s %lu %.1f\n", name, n, nanosecondsPerCall(call));
}

}  // namespace

int main() {
  DSP_Init(48000);
  for (unsigned long n : {128ul, 2048ul}) {
    // Buffers for the largest use (a stereo destination of n frames).
    std::vector<float> memory(sourceOffset(n) + 2 * n + 16);
    float* d = aligned(memory);
    const std::vector<float> from = samples(2 * n, 2);
    std::copy(from.begin(), from.end(), d + sourceOffset(n));
    const float* s = d + sourceOffset(n);
    CBWState state;
    DSP_BW_InitLowpass(state, 1000.0f);
    DSP_BW_Reset(state);
    // Small gains keep the accumulating calls' values in range.
    report("Work", n, d, [&] { DSP_BW_Work(state, d, n, 3); });
    report("WorkStereo", n, d, [&] { DSP_BW_WorkStereo(state, d, n, 3); });
    report("Zero", n, d, [&] { DSP_Zero(d, n); });
    report("Copy", n, d, [&] { DSP_Copy(d, s, n); });
    report("CopyGain", n, d, [&] { DSP_Copy(d, s, n, 0.5f); });
    report("Add", n, d, [&] { DSP_Add(d, s, n); });
    report("AddGain", n, d, [&] { DSP_Add(d, s, n, 1e-3f); });
    report("Amp", n, d, [&] { DSP_Amp(d, n, 0.999f); });
    report("AddM2S", n, d, [&] { DSP_AddM2S(d, s, n); });
    report("AddM2SGain", n, d, [&] { DSP_AddM2S(d, s, n, 1e-3f); });
    report("AddM2SPan", n, d, [&] { DSP_AddM2S(d, s, n, 1e-3f, 2e-3f); });
    report("AddS2S", n, d, [&] { DSP_AddS2S(d, s, n, 1e-3f); });
  }
  return 0;
}
