// The silence gate over the library, as the plugins run it: 0.1 s of noise,
// then zeros. Without the gate the output never reaches exact zeros; with
// it, every output before the gate closes is bit for bit the ungated one,
// what the gate cuts off lies below the floor, and from at most 256 frames
// after the closing on the output is +0.0 until input returns, which then
// filters from a cleared history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "design.h"
#include "ring_out.h"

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
const int kRates[] = {44100, 48000, 96000, 192000};

std::uint32_t bitsOf(float value) {
  std::uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

struct Outcome {
  std::vector<float> out;
  long closedAt = -1;  // the first frame of the call where the gate closed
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
    int mode = 3;
    if (gated) {
      mode = gate.mode(state, channels, block, n);
      if (mode == 2 && result.closedAt < 0) result.closedAt = long(at);
    }
    frontend::runCall(state, block, n, channels, mode);
  }
  return result;
}

TEST(Silence, TheGateClosesLateAndTheOutputFallsToExactZeros) {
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
        // 0.1 s of noise, 20 s of zeros, 0.01 s of noise.
        const long loud = rate / 10;
        const long quiet = 20L * rate;
        const long again = rate / 100;
        std::vector<float> in((loud + quiet + again) * channels, 0.0f);
        for (long i = 0; i < loud * channels; ++i) in[i] = noise(generator);
        for (long i = (loud + quiet) * channels; i < long(in.size()); ++i) {
          in[i] = noise(generator);
        }
        const Outcome plain = runGated(designed, channels, in, call, false);
        const Outcome gated = runGated(designed, channels, in, call, true);
        ASSERT_GE(gated.closedAt, loud) << name << ": never closed";
        // Bit for bit the ungated output up to the closing...
        for (long i = 0; i < gated.closedAt * channels; ++i) {
          ASSERT_EQ(bitsOf(gated.out[i]), bitsOf(plain.out[i]))
              << name << ", sample " << i;
        }
        // ...which cut off nothing that reaches the floor...
        for (long i = gated.closedAt * channels; i < (loud + quiet) * channels;
             ++i) {
          ASSERT_LT(std::fabs(plain.out[i]), frontend::kFloatSilenceFloor)
              << name << ", sample " << i;
        }
        // ...and exact zeros from at most 256 frames later on.
        for (long i = (gated.closedAt + 256) * channels;
             i < (loud + quiet) * channels; ++i) {
          ASSERT_EQ(bitsOf(gated.out[i]), 0u) << name << ", sample " << i;
        }
        // Without the gate, most designs never get there.
        if (bitsOf(plain.out[(loud + quiet) * channels - 1]) != 0u) {
          ++neverSilent;
        }
        // Input again: filtered from the cleared history.
        std::vector<float> tail(in.begin() + (loud + quiet) * channels,
                                in.end());
        const Outcome fresh = runGated(designed, channels, tail, call, true);
        for (std::size_t i = 0; i < tail.size(); ++i) {
          ASSERT_EQ(bitsOf(gated.out[(loud + quiet) * channels + i]),
                    bitsOf(fresh.out[i]))
              << name << ", after the silence, sample " << i;
        }
      }
    }
  }
  EXPECT_GT(neverSilent, cases / 2);
}

// The gate never closes while the input is not silent, nor while the
// history still holds input (x1, x2), nor on a ring-out above the floor.
TEST(Silence, TheGateStaysOpen) {
  DSP_Init(48000);
  CBWState s;
  frontend::designStored(s, FilterKind::Lowpass, 1000.0f, 0.0f);
  DSP_BW_Reset(s);
  frontend::SilenceGate gate;
  std::vector<float> block(256, 0.0f);
  EXPECT_EQ(gate.mode(s, 1, block.data(), 256), 2);  // silent history
  gate.open();
  block[255] = 1e-30f;
  EXPECT_EQ(gate.mode(s, 1, block.data(), 256), 3);
  block[255] = -0.0f;
  s.hist[0].x2 = 1e-38f;
  EXPECT_EQ(gate.mode(s, 1, block.data(), 256), 3);
  s.hist[0].x2 = 0.0f;
  s.hist[0].y1 = 1e-37f;
  EXPECT_EQ(gate.mode(s, 1, block.data(), 256), 3);
  s.hist[0].y1 = 1e-40f;  // far below, and the other channel too
  s.hist[1].y2 = 1e-20f;
  EXPECT_EQ(gate.mode(s, 1, block.data(), 256), 2);
  gate.open();
  EXPECT_EQ(gate.mode(s, 2, block.data(), 128), 3);
}

}  // namespace
