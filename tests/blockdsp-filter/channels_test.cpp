// Files of any channel count: each channel of the output is, bit for bit,
// that channel filtered alone. And silence: after noise, a silent input
// comes out as exact zeros once the chain's ring-out is below what the
// output holds, with every sample before that as the library gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

const std::vector<Step> kChain = {{"--highpass", {40}},
                                  {"--bandpass", {1000, 600}},
                                  {"--gain", {-3}},
                                  {"--lowpass", {5000}}};

std::vector<std::string> argsFor(const std::string& in, const std::string& out,
                                 const std::vector<Step>& chain, bool tail) {
  std::vector<std::string> args = commandLine(chain, tail);
  args[0] = in;
  args[1] = out;
  return args;
}

// Channel `c` of interleaved `samples`.
std::vector<float> channelOf(const Sound& sound, int c) {
  std::vector<float> one;
  for (long i = 0; i < sound.frames(); ++i) {
    one.push_back(sound.samples[i * sound.channels + c]);
  }
  return one;
}

class ChannelsTest
    : public ::testing::TestWithParam<std::tuple<int, bool, int>> {};

TEST_P(ChannelsTest, EachChannelIsFilteredAlone) {
  const int channels = std::get<0>(GetParam());
  const bool tail = std::get<1>(GetParam());
  const int format = std::get<2>(GetParam());
  ScratchDir dir;
  Sound in;
  in.format = format;
  in.channels = channels;
  in.samples = noise(static_cast<std::size_t>(channels) * 3001, 0.5f,
                     static_cast<unsigned>(channels));
  writeSound(dir / "in.wav", in);
  const ToolResult result =
      runTool(argsFor("in.wav", "out.wav", kChain, tail), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Sound out = readSound(dir / "out.wav");
  ASSERT_EQ(out.channels, channels);
  const Sound read = readSound(dir / "in.wav");
  const bool pcm = (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT;
  long longestTail = 0;
  for (int c = 0; c < channels; ++c) {
    Sound mono = read;
    mono.channels = 1;
    mono.samples = channelOf(read, c);
    const std::string name = "mono" + std::to_string(c);
    writeSound(dir / (name + ".wav"), mono);
    const ToolResult alone = runTool(
        argsFor(name + ".wav", name + "-out.wav", kChain, tail), dir.path());
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::vector<float> expected =
        readSound(dir / (name + "-out.wav")).samples;
    longestTail = std::max(longestTail, long(expected.size()) - mono.frames());
    std::vector<float> got = channelOf(out, c);
    ASSERT_GE(got.size(), expected.size()) << c;
    // The other channels may ring longer: what follows is below the
    // output's resolution.
    for (std::size_t i = expected.size(); i < got.size(); ++i) {
      ASSERT_LE(std::fabs(got[i]), pcm ? 1.0 / 32768 : 1e-7)
          << "channel " << c << ", frame " << i;
    }
    got.resize(expected.size());
    EXPECT_EQ(bits(got), bits(expected)) << "channel " << c;
  }
  EXPECT_EQ(out.frames(), read.frames() + longestTail);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ChannelsTest,
    ::testing::Combine(::testing::Values(1, 2, 3, 4, 6, 8), ::testing::Bool(),
                       ::testing::Values(SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_16)),
    [](const auto& info) {
      return std::to_string(std::get<0>(info.param)) + "Channels" +
             (std::get<1>(info.param) ? "Tail" : "") +
             ((std::get<2>(info.param) & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT
                  ? "Float"
                  : "Pcm16");
    });

// 0.1 s of noise, then 5 s of zeros, through chains of each kind.
struct SilenceCase {
  const char* name;
  std::vector<Step> chain;
};

std::ostream& operator<<(std::ostream& os, const SilenceCase& c) {
  return os << c.name;
}

class SilenceTest
    : public ::testing::TestWithParam<std::tuple<SilenceCase, int, bool>> {};

TEST_P(SilenceTest, SilentInputEndsInExactZeros) {
  const SilenceCase& c = std::get<0>(GetParam());
  const int channels = std::get<1>(GetParam());
  const bool tail = std::get<2>(GetParam());
  ScratchDir dir;
  Sound in;
  in.channels = channels;
  const long loud = 4800;
  const long frames = loud + 5 * 48000;
  in.samples.assign(static_cast<std::size_t>(frames * channels), 0.0f);
  const std::vector<float> burst = noise(loud * channels, 0.5f, 9);
  std::copy(burst.begin(), burst.end(), in.samples.begin());
  writeSound(dir / "in.wav", in);
  const ToolResult result =
      runTool(argsFor("in.wav", "out.wav", c.chain, tail), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const Sound out = readSound(dir / "out.wav");
  // The ring-out has gone below -150 dBFS within the input: no tail.
  ASSERT_EQ(out.frames(), frames);
  for (int ch = 0; ch < channels; ++ch) {
    // The library alone, with the silence as input to the end.
    Sound mono = in;
    mono.channels = 1;
    mono.samples = channelOf(in, ch);
    const std::vector<float> model = filterDirectly(mono, c.chain, 0);
    const std::vector<float> got = channelOf(out, ch);
    long differs = 0;
    while (differs < frames &&
           std::memcmp(&got[differs], &model[differs], sizeof(float)) == 0) {
      ++differs;
    }
    // The first difference comes after the noise, where what the library
    // alone gives is below the smallest normal float from then on...
    EXPECT_GT(differs, loud) << "channel " << ch;
    for (long i = differs; i < frames; ++i) {
      ASSERT_LT(std::fabs(model[i]), 1.1754943508222875e-38)
          << "channel " << ch << ", frame " << i;
    }
    // ...from there on the output stays below that too, and it ends in
    // exact zeros, for at least the last 2 s (each stage of a chain falls
    // silent once the one before it has); the library alone never gets
    // there.
    for (long i = differs; i < frames; ++i) {
      ASSERT_LT(std::fabs(got[i]), 1.1754943508222875e-38)
          << "channel " << ch << ", frame " << i;
    }
    long zeros = frames;
    while (zeros > 0 && bits({got[zeros - 1]})[0] == 0u) --zeros;
    EXPECT_LT(zeros, frames - 2 * 48000) << "channel " << ch;
    EXPECT_GE(zeros, differs) << "channel " << ch;
    EXPECT_NE(bits({model[frames - 1]})[0], 0u) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, SilenceTest,
    ::testing::Combine(
        ::testing::Values(SilenceCase{"Lowpass", {{"--lowpass", {1000}}}},
                          SilenceCase{"Highpass", {{"--highpass", {20}}}},
                          SilenceCase{"Bandpass", {{"--bandpass", {1000, 20}}}},
                          SilenceCase{"Chain",
                                      {{"--highpass", {40}},
                                       {"--gain", {12}},
                                       {"--lowpass", {200}}}}),
        ::testing::Values(1, 2, 3), ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             std::to_string(std::get<1>(info.param)) + "Channels" +
             (std::get<2>(info.param) ? "Tail" : "");
    });

}  // namespace
