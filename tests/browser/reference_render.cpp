// The native library's output for the browser test: the fixed noise of
// web/signals.js through a chain of filters, run in calls of 128 frames
// (the AudioWorklet's render quantum), printed as the FNV-1a digest of the
// output's words, the form the test page computes.
//
//   browser_reference_render RATE CHANNELS FRAMES KIND:FREQUENCY[:BANDWIDTH]...
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blockdsp.h"

namespace {

std::vector<float> fixedNoise(std::size_t n, std::uint32_t seed) {
  std::vector<float> out(n);
  for (float& x : out) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t bits = 0x3f800000u | (seed >> 9);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    x = f - 1.5f;  // exact: both lie in [1, 2)
  }
  return out;
}

bool design(CBWState& s, const std::string& stage) {
  const std::size_t a = stage.find(':');
  if (a == std::string::npos) return false;
  const std::string kind = stage.substr(0, a);
  const std::size_t b = stage.find(':', a + 1);
  const float f = std::strtof(stage.c_str() + a + 1, nullptr);
  const float bw = b == std::string::npos
                       ? 0.0f
                       : std::strtof(stage.c_str() + b + 1, nullptr);
  if (kind == "lowpass") {
    DSP_BW_InitLowpass(s, f);
  } else if (kind == "highpass") {
    DSP_BW_InitHighpass(s, f);
  } else if (kind == "bandpass") {
    DSP_BW_InitBandpass(s, f, bw);
  } else if (kind == "bandreject") {
    DSP_BW_InitBandreject(s, f, bw);
  } else {
    return false;
  }
  DSP_BW_Reset(s);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(
        stderr,
        "usage: %s RATE CHANNELS FRAMES KIND:FREQUENCY[:BANDWIDTH]...\n",
        argv[0]);
    return 2;
  }
  DSP_Init(std::atoi(argv[1]));
  const int channels = std::atoi(argv[2]);
  const unsigned long frames = std::strtoul(argv[3], nullptr, 10);
  std::vector<CBWState> chain(static_cast<std::size_t>(argc - 4));
  for (int i = 4; i < argc; ++i) {
    if (!design(chain[static_cast<std::size_t>(i - 4)], argv[i])) {
      std::fprintf(stderr, "not a stage: %s\n", argv[i]);
      return 2;
    }
  }
  std::vector<float> x = fixedNoise(frames * channels, 1);
  for (unsigned long start = 0; start < frames; start += 128) {
    const unsigned long n = frames - start < 128 ? frames - start : 128;
    float* block = x.data() + start * channels;
    for (CBWState& s : chain) {
      if (channels == 2) {
        DSP_BW_WorkStereo(s, block, n, 3);
      } else {
        DSP_BW_Work(s, block, n, 3);
      }
    }
  }
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (float v : x) {
    std::uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    h ^= w;
    h *= 0x100000001b3ull;
  }
  std::printf("%016" PRIx64 "\n", h);
  return 0;
}
