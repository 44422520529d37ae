// What blockdsp-filter writes: the library's own output for the same
// samples, blocks and filter order, the ring-out with --tail, clipping of
// integer formats, the output format, and the replaced file.
#include <blockdsp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

// One option of a chain with its values, as given on the command line.
struct Step {
  std::string option;
  std::vector<float> values;  // exactly representable, printed losslessly
};

std::vector<std::string> commandLine(const std::vector<Step>& chain,
                                     bool tail) {
  std::vector<std::string> args{"in.wav", "out.wav"};
  for (const Step& step : chain) {
    args.push_back(step.option);
    for (float v : step.values) args.push_back(std::to_string(v));
  }
  if (tail) args.push_back("--tail");
  return args;
}

// The library run directly, as a host would: every filter over every block
// of at most 256 frames in chain order; after the input, silent 256-frame
// blocks through the chain until no filter produces anything.
std::vector<float> filterDirectly(const Sound& in,
                                  const std::vector<Step>& chain, bool tail) {
  const int channels = in.channels;
  DSP_Init(in.sampleRate);
  std::vector<CBWState> states(chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string& option = chain[i].option;
    const std::vector<float>& v = chain[i].values;
    if (option == "--lowpass") DSP_BW_InitLowpass(states[i], v[0]);
    if (option == "--highpass") DSP_BW_InitHighpass(states[i], v[0]);
    if (option == "--bandpass") DSP_BW_InitBandpass(states[i], v[0], v[1]);
    if (option == "--bandreject") DSP_BW_InitBandreject(states[i], v[0], v[1]);
    DSP_BW_Reset(states[i]);
    states[i].tailFrames = 1000;  // nothing to ring out before any input
  }
  auto run = [&](std::size_t i, float* block, unsigned long frames, int mode) {
    if (chain[i].option == "--gain") {
      const float gain =
          static_cast<float>(std::pow(10.0, chain[i].values[0] / 20.0));
      DSP_Amp(block, frames * channels, gain);
      return true;
    }
    return channels == 2 ? DSP_BW_WorkStereo(states[i], block, frames, mode)
                         : DSP_BW_Work(states[i], block, frames, mode);
  };

  std::vector<float> out = in.samples;
  const unsigned long frames = static_cast<unsigned long>(in.frames());
  for (unsigned long start = 0; start < frames; start += 256) {
    const unsigned long n = std::min(256ul, frames - start);
    for (std::size_t i = 0; i < chain.size(); ++i) {
      run(i, &out[start * channels], n, 3);
    }
  }
  while (tail) {
    std::vector<float> block(256 * channels, 0.0f);
    bool input = false;  // has a filter upstream written ring-out?
    bool anyFilter = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (chain[i].option == "--gain") {
        run(i, block.data(), 256, 3);
      } else if (run(i, block.data(), 256, input ? 3 : 2)) {
        input = true;
        anyFilter = true;
      }
    }
    if (!anyFilter) break;
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

std::vector<std::uint32_t> bits(const std::vector<float>& samples) {
  std::vector<std::uint32_t> words(samples.size());
  if (!samples.empty()) {
    std::memcpy(words.data(), samples.data(), samples.size() * sizeof(float));
  }
  return words;
}

struct ChainCase {
  const char* name;
  int channels;
  int sampleRate;
  long frames;
  std::vector<Step> chain;
  bool tail;
  long tailFrames;  // expected ring-out length
};

std::ostream& operator<<(std::ostream& os, const ChainCase& c) {
  return os << c.name;
}

class ChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, EqualsTheLibraryRunDirectly) {
  const ChainCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.channels = c.channels;
  in.sampleRate = c.sampleRate;
  in.samples = noise(static_cast<std::size_t>(c.frames * c.channels), 0.7f,
                     static_cast<unsigned>(c.frames));
  writeSound(dir / "in.wav", in);

  const ToolResult result = runTool(commandLine(c.chain, c.tail), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.wav", "out.wav"}));

  const Sound out = readSound(dir / "out.wav");
  EXPECT_EQ(out.format, in.format);
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_EQ(out.sampleRate, in.sampleRate);
  EXPECT_EQ(out.frames(), c.frames + c.tailFrames);
  const std::vector<float> expected = filterDirectly(in, c.chain, c.tail);
  EXPECT_EQ(bits(out.samples), bits(expected));
  if (c.tailFrames > 0) {
    // The ring-out is sound, not padding: its first frame is not silent.
    EXPECT_NE(out.samples[static_cast<std::size_t>(c.frames * c.channels)],
              0.0f);
  }
}

const std::vector<Step> kFourStages{{"--lowpass", {2000}},
                                    {"--bandreject", {5000, 800}},
                                    {"--gain", {-3}},
                                    {"--highpass", {100}}};

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(
        ChainCase{
            "MonoLowpass", 1, 44100, 1000, {{"--lowpass", {1000}}}, false, 0},
        ChainCase{"MonoBelowNyquist",
                  1,
                  44100,
                  700,
                  {{"--lowpass", {22049}}},
                  false,
                  0},
        ChainCase{"StereoFourStages", 2, 48000, 1000, kFourStages, false, 0},
        // Each filter rings out for one block after the one before it.
        ChainCase{"StereoFourStagesTail", 2, 48000, 1000, kFourStages, true,
                  3 * 256},
        ChainCase{"GainFirst",
                  2,
                  48000,
                  900,
                  {{"--gain", {6}}, {"--bandpass", {3000, 500}}},
                  true,
                  256},
        ChainCase{"GainLast",
                  2,
                  48000,
                  900,
                  {{"--bandpass", {3000, 500}}, {"--gain", {6}}},
                  true,
                  256},
        ChainCase{"WholeBlocksTail",
                  1,
                  48000,
                  3 * 256,
                  {{"--highpass", {300}}, {"--lowpass", {8000}}},
                  true,
                  2 * 256},
        ChainCase{"OneShortBlockTail",
                  1,
                  22050,
                  100,
                  {{"--bandreject", {1000, 200}}},
                  true,
                  256},
        ChainCase{
            "GainOnlyHasNoTail", 1, 48000, 300, {{"--gain", {-6}}}, true, 0},
        ChainCase{"NoStages", 2, 48000, 300, {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Output, EmptyInputGivesEmptyOutputAndNoTail) {
  ScratchDir dir;
  writeSound(dir / "in.wav", Sound{});
  const ToolResult result =
      runTool({"in.wav", "out.wav", "--lowpass", "1000", "--tail"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(dir / "out.wav").frames(), 0);
}

TEST(Output, IntegerFormatsClipInsteadOfWrapping) {
  ScratchDir dir;
  Sound in;
  in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  in.samples = {0.9f, -0.9f, 0.5f, -0.5f, 0.1f, -0.1f};
  writeSound(dir / "in.wav", in);
  // +12 dB is a factor of about 3.98: all but the last two pass full scale.
  const ToolResult result =
      runTool({"in.wav", "out.wav", "--gain", "12"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(dir / "out.wav").format, in.format);
  const std::vector<std::int16_t> out = readPcm16(dir / "out.wav");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 32767);
  EXPECT_EQ(out[3], -32768);
  EXPECT_NEAR(out[4], 0.1 * 3.981 * 32768, 20);
  EXPECT_NEAR(out[5], -0.1 * 3.981 * 32768, 20);
}

struct FormatCase {
  const char* name;
  int inputFormat;
  const char* output;
  int expectedFormat;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
  return os << c.name;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, FollowsTheOutputExtension) {
  const FormatCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = c.inputFormat;
  in.channels = 2;
  in.samples = noise(2 * 300, 0.5f, 7);
  writeSound(dir / "in.snd", in);
  const ToolResult result =
      runTool({"in.snd", c.output, "--lowpass", "5000"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const Sound out = readSound(dir / c.output);
  EXPECT_EQ(out.format, c.expectedFormat)
      << std::hex << out.format << " instead of " << c.expectedFormat;
  EXPECT_EQ(out.frames(), 300);
}

constexpr int kWav = SF_FORMAT_WAV;
constexpr int kAiff = SF_FORMAT_AIFF;
constexpr int kFlac = SF_FORMAT_FLAC;

INSTANTIATE_TEST_SUITE_P(
    Extensions, FormatTest,
    ::testing::Values(
        FormatCase{"SameAsInput", kWav | SF_FORMAT_PCM_24, "out.wav",
                   kWav | SF_FORMAT_PCM_24},
        FormatCase{"NoExtension", kWav | SF_FORMAT_PCM_24, "out",
                   kWav | SF_FORMAT_PCM_24},
        FormatCase{"UnknownExtension", kFlac | SF_FORMAT_PCM_16, "out.xyz",
                   kFlac | SF_FORMAT_PCM_16},
        FormatCase{"FloatToAiff", kWav | SF_FORMAT_FLOAT, "out.aiff",
                   kAiff | SF_FORMAT_FLOAT},
        FormatCase{"ShortAiffSpelling", kWav | SF_FORMAT_PCM_16, "out.AIF",
                   kAiff | SF_FORMAT_PCM_16},
        FormatCase{"AiffToWav", kAiff | SF_FORMAT_PCM_16, "out.wav",
                   kWav | SF_FORMAT_PCM_16},
        // FLAC has no float samples: the most precise integers instead.
        FormatCase{"FloatToFlac", kWav | SF_FORMAT_FLOAT, "out.flac",
                   kFlac | SF_FORMAT_PCM_24},
        FormatCase{"ShortToFlac", kWav | SF_FORMAT_PCM_16, "out.flac",
                   kFlac | SF_FORMAT_PCM_16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Output, ReplacesAnExistingFileWithUsualPermissions) {
  ScratchDir dir;
  Sound in;
  in.samples = noise(500, 0.5f, 11);
  writeSound(dir / "in.wav", in);
  Sound earlier;
  earlier.samples = noise(40, 0.5f, 12);
  writeSound(dir / "out.wav", earlier);
  ASSERT_EQ(chmod((dir / "out.wav").c_str(), 0600), 0);

  const mode_t previous = umask(022);  // inherited by the tool
  const ToolResult result =
      runTool({"in.wav", "out.wav", "--highpass", "200"}, dir.path());
  umask(previous);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(dir / "out.wav").frames(), 500);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.wav", "out.wav"}));
  struct stat status {};
  ASSERT_EQ(stat((dir / "out.wav").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(CommandLine, HelpListsEveryOption) {
  ScratchDir dir;
  // --help wins over anything else on the line.
  const ToolResult result = runTool({"--bogus", "--help"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("Usage: blockdsp-filter IN OUT", 0), 0u);
  for (const char* option :
       {"--lowpass HZ", "--highpass HZ", "--bandpass CENTRE BW",
        "--bandreject CENTRE BW", "--gain DB", "--tail", "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(CommandLine, VersionPrintsTheLibraryVersion) {
  ScratchDir dir;
  const ToolResult result = runTool({"--version"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            std::string("blockdsp-filter ") + BLOCKDSP_FILTER_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
