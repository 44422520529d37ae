// The silence gate over the library, as the plugins run it: 0.1 s of noise,
// then zeros. Without the gate the output never reaches exact zeros; with
// it, every output before the first silent call is bit for bit the ungated
// one, the exact ring-out (the same filter in long double) lies below
// 2^-150 from that call on, so nothing a float could hold was cut, and from
// at most 256 frames later the output is +0.0 until input returns, which
// then filters from a cleared history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "design.h"
#include "ring_out.h"
#include "sample_values.h"

namespace {

using frontend::FilterKind;

struct Design {
  FilterKind kind;
  double frequencyFraction;  // of the rate
  double bandwidthFraction;
};

// Each kind, at the low end of the plugins' ranges and in the middle.
const Design kDesigns[] = {
    {FilterKind::Lowpass, 1e-4, 0},       {FilterKind::Lowpass, 0.02, 0},
    {FilterKind::Lowpass, 0.45, 0},       {FilterKind::Highpass, 1e-4, 0},
    {FilterKind::Highpass, 0.1, 0},       {FilterKind::Bandpass, 3e-4, 1e-4},
    {FilterKind::Bandpass, 0.02, 4e-4},   {FilterKind::Bandpass, 0.2, 0.3},
    {FilterKind::Bandreject, 5e-4, 2e-4}, {FilterKind::Bandreject, 0.001, 2e-4},
    {FilterKind::Bandreject, 0.05, 0.4},
};
const int kRates[] = {44100, 48000, 192000};

using samples::toBits;

struct Outcome {
  std::vector<float> out;
  long silentFrom = -1;  // the first frame run silent (mode 2)
};

// `channels` interleaved, in calls of `call` frames at most; gated or not.
Outcome runGated(const CBWState& designed, int channels,
                 const std::vector<float>& in, unsigned long call, bool gated) {
  CBWState state = designed;
  frontend::SilenceGate gate;
  Outcome result;
  result.out = in;
  const unsigned long frames = in.size() / channels;
  for (unsigned long at = 0; at < frames; at += call) {
    const unsigned long n = std::min(call, frames - at);
    float* block = &result.out[at * channels];
    const unsigned long withInput =
        gated ? gate.inputFrames(state, channels, block, n) : n;
    if (withInput > 0) frontend::runCall(state, block, withInput, channels, 3);
    if (withInput < n) {
      if (result.silentFrom < 0) result.silentFrom = long(at + withInput);
      frontend::runCall(state, block + withInput * channels, n - withInput,
                        channels, 2);
    }
  }
  return result;
}

// The filter of `designed` in long double over channel `c` of `in`.
std::vector<long double> exactly(const CBWState& designed, int channels,
                                 const std::vector<float>& in, int c) {
  const long double a0 = designed.a0, a1 = designed.a1, a2 = designed.a2,
                    b1 = designed.b1, b2 = designed.b2;
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::vector<long double> out;
  for (std::size_t i = c; i < in.size(); i += channels) {
    const long double x = in[i];
    const long double y = a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    out.push_back(y);
  }
  return out;
}

TEST(Silence, TheOutputFallsToExactZerosOnceTheExactRingOutHasGone) {
  std::mt19937 generator(5);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  int cases = 0;
  int neverSilent = 0;
  for (const Design& d : kDesigns) {
    for (const int rate : kRates) {
      for (const int channels : {1, 2}) {
        const unsigned long call = cases % 3 == 0   ? 256
                                   : cases % 3 == 1 ? 64
                                                    : 100;
        ++cases;
        DSP_Init(rate);
        CBWState designed;
        frontend::designStored(designed, d.kind,
                               static_cast<float>(d.frequencyFraction * rate),
                               static_cast<float>(d.bandwidthFraction * rate));
        DSP_BW_Reset(designed);
        const std::string name = std::to_string(static_cast<int>(d.kind)) +
                                 " at " + std::to_string(d.frequencyFraction) +
                                 " of " + std::to_string(rate) + ", " +
                                 std::to_string(channels) + " ch, calls of " +
                                 std::to_string(call);
        // 0.1 s of noise, 12 s of zeros, 0.01 s of noise.
        const long loud = rate / 10;
        const long quiet = 12L * rate;
        const long again = rate / 100;
        std::vector<float> in((loud + quiet + again) * channels, 0.0f);
        for (long i = 0; i < loud * channels; ++i) in[i] = noise(generator);
        for (long i = (loud + quiet) * channels; i < long(in.size()); ++i) {
          in[i] = noise(generator);
        }
        const Outcome plain = runGated(designed, channels, in, call, false);
        const Outcome gated = runGated(designed, channels, in, call, true);
        const long from = gated.silentFrom;
        ASSERT_GE(from, loud) << name << ": never silent";
        ASSERT_LT(from, loud + quiet - 256) << name << ": too late";
        // Bit for bit the ungated output up to the first silent call...
        for (long i = 0; i < from * channels; ++i) {
          ASSERT_EQ(toBits(gated.out[i]), toBits(plain.out[i]))
              << name << ", sample " << i;
        }
        // ...where the exact ring-out is below what a float holds...
        // (The last channel: both share the noise's statistics.)
        for (int c = channels - 1; c < channels; ++c) {
          const std::vector<long double> exact =
              exactly(designed, channels, in, c);
          for (long i = from; i < loud + quiet; ++i) {
            ASSERT_LT(std::fabs(exact[i]), 0x1p-150L)
                << name << ", channel " << c << ", frame " << i;
          }
        }
        // ...and exact zeros from at most 256 frames later on.
        for (long i = (from + 256) * channels; i < (loud + quiet) * channels;
             ++i) {
          ASSERT_EQ(toBits(gated.out[i]), 0u) << name << ", sample " << i;
        }
        // Without the gate, most designs never get there.
        if (toBits(plain.out[(loud + quiet) * channels - 1]) != 0u) {
          ++neverSilent;
        }
        // Input again: filtered from the cleared history.
        std::vector<float> tail(in.begin() + (loud + quiet) * channels,
                                in.end());
        const Outcome fresh = runGated(designed, channels, tail, call, true);
        for (std::size_t i = 0; i < tail.size(); ++i) {
          ASSERT_EQ(toBits(gated.out[(loud + quiet) * channels + i]),
                    toBits(fresh.out[i]))
              << name << ", after the silence, sample " << i;
        }
      }
    }
  }
  EXPECT_GT(neverSilent, cases / 2);
}

// The count: measured at a call of zeros whose history holds no input,
// counted down by the frames run with input, forgotten at any input.
TEST(Silence, TheCountIsMeasuredOnSilenceAndCountedDown) {
  DSP_Init(48000);
  CBWState s;
  frontend::designStored(s, FilterKind::Lowpass, 1000.0f, 0.0f);
  DSP_BW_Reset(s);
  frontend::SilenceGate gate;
  std::vector<float> block(256, 0.0f);
  EXPECT_EQ(gate.inputFrames(s, 1, block.data(), 256), 0u);  // no history
  block[255] = 1e-30f;
  EXPECT_EQ(gate.inputFrames(s, 1, block.data(), 256), 256u);
  block[255] = -0.0f;
  s.hist[0].x2 = 1e-38f;  // the input has not been silent for two frames
  EXPECT_EQ(gate.inputFrames(s, 1, block.data(), 256), 256u);
  s.hist[0].x2 = 0.0f;
  s.hist[0].y1 = 1e-30f;
  const long long expected = frontend::framesUntil(
      s.b1, s.b2, s.hist[0].y1, s.hist[0].y2, frontend::kFloatSilenceFloor);
  ASSERT_GT(expected, 300);
  ASSERT_LT(expected, 100000);
  // Whole calls with input until the count is used up, then silent ones.
  long long counted = 0;
  while (gate.inputFrames(s, 1, block.data(), 100) == 100) counted += 100;
  EXPECT_EQ(counted, (expected + 99) / 100 * 100);
  EXPECT_EQ(gate.inputFrames(s, 1, block.data(), 100), 0u);
  // Either channel keeps it open.
  gate.open();
  s.hist[0].y1 = 0.0f;
  s.hist[1].y2 = 1e-20f;
  EXPECT_EQ(gate.inputFrames(s, 1, block.data(), 128), 0u);
  gate.open();
  EXPECT_EQ(gate.inputFrames(s, 2, block.data(), 128), 128u);
}

// framesUntil against the ring-out it predicts, in long double: past the
// frames it names, no output reaches the floor.
TEST(Silence, FramesUntilIsNotTooFew) {
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 300; ++i) {
    const float b2 = static_cast<float>(2.0 * unit(generator) - 1.0);
    const float b1 =
        static_cast<float>((2.0 * unit(generator) - 1.0) * (1.0 + b2) * 0.999);
    const double y1 = (2.0 * unit(generator) - 1.0) * 1e-30;
    const double y2 = (2.0 * unit(generator) - 1.0) * 1e-30;
    const long long n = frontend::framesUntil(b1, b2, y1, y2, 0x1p-150);
    ASSERT_GE(n, 0);
    long double a = y1, b = y2;
    for (long long k = 1; k < n + 20000; ++k) {
      const long double y =
          -static_cast<long double>(b1) * a - static_cast<long double>(b2) * b;
      b = a;
      a = y;
      if (k > n) {
        ASSERT_LT(std::fabs(a), 0x1p-150L) << b1 << " " << b2 << " at " << k;
      }
    }
  }
}

}  // namespace
