// Where --tail stops: at 60 s exactly at any rate (also where 60 s is not
// a whole number of blocks), with the warning only when the ring-out went
// on past that, and not before a block whose level reaches the format's
// floor exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "sample_values.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

constexpr long kCapSeconds = 60;
const char kCutWarning[] =
    "blockdsp-filter: warning: the ring-out was cut at 60 s, the longest "
    "--tail writes\n";

// A bandpass whose poles lie so close to the unit circle that its
// ring-out from an impulse of `amplitude` lasts for about 60 s at 8 kHz
// (1/16 Hz wide: it falls by about 1.7 dB a second).
const std::vector<Step> kSlowChain{{"--bandpass", {1000, 0.0625f}}};

// One impulse of `amplitude` at the start of 100 frames.
Sound impulse(int sampleRate, float amplitude) {
  Sound in;
  in.sampleRate = sampleRate;
  in.samples.assign(100, 0.0f);
  in.samples[0] = amplitude;
  return in;
}

class TailCapTest : public ::testing::TestWithParam<int> {};

// The last block of the ring-out is cut to the frames left before 60 s:
// at 44.1 kHz those are 240 of its 256.
TEST_P(TailCapTest, EndsExactlyAtSixtySeconds) {
  const int rate = GetParam();
  ScratchDir dir;
  Sound in;
  in.sampleRate = rate;
  in.samples = noise(800, 0.5f, 52);
  writeSound(dir / "in.wav", in);
  // Its poles lie within 2e-5 of the unit circle: 150 dB take over 2 min.
  const std::vector<Step> chain{{"--bandpass", {1000, 0.015625f}}};
  const ToolResult result = runTool(commandLine(chain, true), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, kCutWarning);
  const Sound out = readSound(dir / "out.wav");
  ASSERT_EQ(out.frames(), 800 + kCapSeconds * rate);
  EXPECT_EQ(bits(out.samples),
            bits(filterDirectly(in, chain, kCapSeconds * rate)));
}

INSTANTIATE_TEST_SUITE_P(Rates, TailCapTest, ::testing::Values(44100, 11025),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param) + "Hz";
                         });

using samples::fromBits;
using samples::toBits;

// A ring-out that ends with the block that reaches 60 s, found by
// bisecting the impulse's amplitude between one that rings out before
// 60 s and one that rings on past it (the ring-out grows with the
// amplitude, a block at a time): at the last amplitude without the
// warning, the ring-out fills the 60 s exactly, and ended there, so there
// is nothing to warn of.
TEST(TailCap, NoWarningWhenTheRingOutEndsAtSixtySeconds) {
  constexpr int kRate = 8000;  // 60 s is 1875 blocks of 256 frames
  ScratchDir dir;
  struct Run {
    long tailFrames;
    bool warned;
  };
  const auto run = [&](float amplitude) {
    writeSound(dir / "in.wav", impulse(kRate, amplitude));
    const ToolResult result =
        runTool(commandLine(kSlowChain, true), dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty() || result.err == kCutWarning) << result.err;
    return Run{readSound(dir / "out.wav").frames() - 100,
               result.err == kCutWarning};
  };
  std::uint32_t below = toBits(1.0f);
  std::uint32_t above = toBits(1000.0f);
  const Run low = run(fromBits(below));
  ASSERT_FALSE(low.warned);
  ASSERT_LT(low.tailFrames, kCapSeconds * kRate);
  const Run high = run(fromBits(above));
  ASSERT_TRUE(high.warned);
  ASSERT_EQ(high.tailFrames, kCapSeconds * kRate);
  Run last = low;
  while (above - below > 1) {
    const std::uint32_t middle = below + (above - below) / 2;
    const Run r = run(fromBits(middle));
    ASSERT_FALSE(::testing::Test::HasFailure());
    if (r.warned) {
      EXPECT_EQ(r.tailFrames, kCapSeconds * kRate);
      above = middle;
    } else {
      below = middle;
      last = r;
    }
  }
  EXPECT_EQ(last.tailFrames, kCapSeconds * kRate)
      << "no amplitude rings out for exactly 60 s without the warning";
}

// A half step of a 16-bit format is the floor: a ring-out block whose peak
// is exactly that is still written, and the ring-out ends after it. The
// bandpass at a quarter of the rate, a quarter of the rate wide, has
// a0 = 1/2, a1 = 0, a2 = -1/2 and feedback coefficients of about 1e-17:
// its ring-out is -x/2 of the last two input samples and then nothing, so
// a last sample of one step (2^-15) gives a first ring-out block of peak
// 2^-16 exactly.
TEST(TailCap, BlockAtTheFloorExactlyIsWritten) {
  constexpr int kRate = 8000;
  ScratchDir dir;
  Sound in;
  in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  in.sampleRate = kRate;
  in.samples = noise(300, 0.25f, 53);
  in.samples[298] = 0.0f;
  in.samples[299] = 1.0f / 32768.0f;
  writeSound(dir / "in.wav", in);
  const std::vector<Step> chain{{"--bandpass", {2000, 2000}}};
  const ToolResult result = runTool(commandLine(chain, true), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Sound out = readSound(dir / "out.wav");
  EXPECT_EQ(out.frames(), 300 + 256);
}

}  // namespace
