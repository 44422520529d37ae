// Times every processing function at 128 and 2048 (samples for the buffer
// operations, frames for the mixers and the filters), one line per case:
// "<function> <count> <nanoseconds per call>". Built natively and with
// Emscripten from this one source (bench/wasm_speed.sh), so that the
// WebAssembly builds under Node and the native copy run the same calls.
// Each figure is the best of 9 rounds of at least 20 ms each.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "blockdsp.h"

namespace {

double nanosecondsPerCall(const std::function<void()>& call) {
  using Clock = std::chrono::steady_clock;
  long calls = 1;
  for (;;) {  // calls per round: enough for 20 ms
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) call();
    const double ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (ns > 2e7) break;
    calls *= 2;
  }
  double best = 1e300;
  for (int round = 0; round < 9; ++round) {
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

}  // namespace

int main() {
  DSP_Init(48000);
  for (unsigned long n : {128ul, 2048ul}) {
    // Buffers for the largest use (a stereo destination of n frames).
    std::vector<float> dst = samples(2 * n, 1), src = samples(2 * n, 2);
    float* d = dst.data();
    const float* s = src.data();
    CBWState state;
    DSP_BW_InitLowpass(state, 1000.0f);
    DSP_BW_Reset(state);
    // Small gains keep the accumulating calls' values in range.
    const struct {
      const char* name;
      std::function<void()> call;
    } cases[] = {
        {"Work", [&] { DSP_BW_Work(state, d, n, 3); }},
        {"WorkStereo", [&] { DSP_BW_WorkStereo(state, d, n, 3); }},
        {"Zero", [&] { DSP_Zero(d, n); }},
        {"Copy", [&] { DSP_Copy(d, s, n); }},
        {"CopyGain", [&] { DSP_Copy(d, s, n, 0.5f); }},
        {"Add", [&] { DSP_Add(d, s, n); }},
        {"AddGain", [&] { DSP_Add(d, s, n, 1e-3f); }},
        {"Amp", [&] { DSP_Amp(d, n, 0.999f); }},
        {"AddM2S", [&] { DSP_AddM2S(d, s, n); }},
        {"AddM2SGain", [&] { DSP_AddM2S(d, s, n, 1e-3f); }},
        {"AddM2SPan", [&] { DSP_AddM2S(d, s, n, 1e-3f, 2e-3f); }},
        {"AddS2S", [&] { DSP_AddS2S(d, s, n, 1e-3f); }},
    };
    for (const auto& c : cases) {
      // Fresh samples for each function: none starts from another's
      // overflowed or denormal values.
      const std::vector<float> fresh = samples(2 * n, 1);
      std::copy(fresh.begin(), fresh.end(), dst.begin());
      std::printf("%s %lu %.1f\n", c.name, n, nanosecondsPerCall(c.call));
    }
  }
  return 0;
}
