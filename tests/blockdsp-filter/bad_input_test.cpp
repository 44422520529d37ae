// Input the tool repairs or reads as far as it can, with one warning line
// each: NaN and infinite samples (filtered as 0), files cut short (what
// they hold is written), and output beyond an integer format's full scale
// (counted as it is clipped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

const std::vector<Step> kChain{{"--bandpass", {1000, 300}}, {"--gain", {-1}}};

// The one warning line the tool prints, with the prefix it always has.
std::string warningLine(const std::string& text) {
  return "blockdsp-filter: warning: " + text + "\n";
}

// Every table below names its cases: gtest prints a case by that name in a
// failure and names the instantiated test after it.
template <typename Case>
std::enable_if_t<std::is_same_v<decltype(Case::name), const char*>,
                 std::ostream&>
operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

const auto caseName = [](const auto& info) {
  return std::string(info.param.name);
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct NonFiniteCase {
  const char* name;
  int channels;
  std::vector<std::pair<std::size_t, float>> planted;  // sample index, value
  const char* warning;
};

class NonFiniteTest : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteTest, FiltersThemAsZeroAndWarnsOnce) {
  const NonFiniteCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.channels = c.channels;
  in.samples = noise(static_cast<std::size_t>(4800 * c.channels), 0.5f, 5);
  Sound repaired = in;
  for (const auto& [index, value] : c.planted) {
    in.samples[index] = value;
    repaired.samples[index] = 0.0f;
  }
  writeSound(dir / "in.wav", in);
  const ToolResult result = runTool(commandLine(kChain, false), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, warningLine(c.warning));
  const Sound out = readSound(dir / "out.wav");
  EXPECT_EQ(bits(out.samples), bits(filterDirectly(repaired, kChain, 0)));
  EXPECT_TRUE(std::all_of(out.samples.begin(), out.samples.end(),
                          [](float s) { return std::isfinite(s); }));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, NonFiniteTest,
    ::testing::Values(
        NonFiniteCase{"OneNaN",
                      1,
                      {{100, kNaN}},
                      "'in.wav' has 1 sample that is NaN or infinite, the "
                      "first in frame 100 (counted from 0); filtered as 0"},
        NonFiniteCase{"NegativeNaNFirstFrame",
                      1,
                      {{0, -kNaN}},
                      "'in.wav' has 1 sample that is NaN or infinite, the "
                      "first in frame 0 (counted from 0); filtered as 0"},
        // Counted over every sample, but the first frame named once.
        NonFiniteCase{"InfinitiesInBothChannels",
                      2,
                      {{15, kInf}, {16, -kInf}, {9599, kNaN}},
                      "'in.wav' has 3 samples that are NaN or infinite, the "
                      "first in frame 7 (counted from 0); filtered as 0"},
        // Across a block boundary of 256 frames.
        NonFiniteCase{"AcrossBlocks",
                      1,
                      {{255, kNaN}, {256, kInf}, {4799, kNaN}},
                      "'in.wav' has 3 samples that are NaN or infinite, the "
                      "first in frame 255 (counted from 0); filtered as 0"}),
    caseName);

// A NaN used to make the FLAC encoder fail without a reason.
TEST(NonFinite, NaNIntoAnIntegerFormatIsWritten) {
  ScratchDir dir;
  Sound in;
  in.samples = noise(4800, 0.5f, 6);
  in.samples[100] = kNaN;
  writeSound(dir / "in.wav", in);
  const ToolResult result =
      runTool({"in.wav", "out.flac", "--lowpass", "5000"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("1 sample that is NaN"), std::string::npos);
  EXPECT_EQ(readSound(dir / "out.flac").frames(), 4800);
}

// Overflow made inside the chain: finite input, non-finite output, counted
// in one warning; where the format cannot store it, the refusal says why.
struct OverflowCase {
  const char* name;
  std::vector<std::pair<long, float>> samples;  // the rest of 4800 are 0
  std::vector<std::string> chain;
  const char* out;
  int status;
  const char* message;
};

class OverflowTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(OverflowTest, IsCountedAndExplained) {
  const OverflowCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.samples.assign(4800, 0.0f);
  for (const auto& [at, value] : c.samples) in.samples[at] = value;
  writeSound(dir / "in.wav", in);
  std::vector<std::string> args{"in.wav", c.out};
  args.insert(args.end(), c.chain.begin(), c.chain.end());
  const ToolResult result = runTool(args, dir.path());
  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  // One line; a dithered integer output also counts the clipped ones.
  EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'),
            std::string(c.out) == "out.wav" ? 1 : 2)
      << result.err;
  if (c.status != 0 || std::string(c.out) != "out.wav") return;
  // The warning's count is the float output's.
  const Sound out = readSound(dir / c.out);
  const long nonFinite =
      std::count_if(out.samples.begin(), out.samples.end(),
                    [](float v) { return !std::isfinite(v); });
  EXPECT_NE(result.err.find(std::to_string(nonFinite) + " output sample"),
            std::string::npos)
      << result.err;
}

constexpr float kMax = std::numeric_limits<float>::max();

INSTANTIATE_TEST_SUITE_P(
    Chains, OverflowTest,
    ::testing::Values(
        OverflowCase{"HighpassOfFullFloats",
                     {{0, kMax},
                      {1, -kMax},
                      {2, kMax},
                      {3, -kMax},
                      {4, kMax},
                      {5, -kMax},
                      {6, kMax},
                      {7, -kMax}},
                     {"--highpass", "20000"},
                     "out.wav",
                     0,
                     "output samples are NaN or infinite in 'out.wav', the "
                     "first in frame 6 (counted from 0): the filters or gains "
                     "overflowed the float range"},
        OverflowCase{"GainPastTheTop",
                     {{0, 3e38f}},
                     {"--gain", "6"},
                     "out.wav",
                     0,
                     "1 output sample is NaN or infinite in 'out.wav', the "
                     "first in frame 0"},
        OverflowCase{"GainThenTail",
                     {{10, 3e38f}},
                     {"--gain", "6", "--lowpass", "1000", "--tail"},
                     "out.wav",
                     0,
                     "NaN or infinite in 'out.wav', the first in frame 10"},
        // libsndfile's own rounding: its FLAC writer refuses them.
        OverflowCase{"IntoFlac",
                     {{0, kMax},
                      {1, -kMax},
                      {2, kMax},
                      {3, -kMax},
                      {4, kMax},
                      {5, -kMax},
                      {6, kMax},
                      {7, -kMax}},
                     {"--highpass", "20000", "--no-dither"},
                     "out.flac",
                     1,
                     "cannot write 'out.flac': this format cannot store its "},
        // Dithered, the tool rounds them itself: infinities to full scale,
        // NaN to 0.
        OverflowCase{"IntoFlacDithered",
                     {{0, kMax},
                      {1, -kMax},
                      {2, kMax},
                      {3, -kMax},
                      {4, kMax},
                      {5, -kMax},
                      {6, kMax},
                      {7, -kMax}},
                     {"--highpass", "20000"},
                     "out.flac",
                     0,
                     "NaN or infinite in 'out.flac', the first in frame 6"}),
    caseName);

// Files whose header announces 4800 frames, cut to `keptBytes` bytes.
struct CutCase {
  const char* name;
  const char* file;
  int format;
  int channels;
  long keptBytes;
  double tolerance;   // one step of the encoding, 0 for floats
  bool headerLength;  // the header names a length (FLAC's stream does not)
};

class CutShortTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutShortTest, WritesWhatItHoldsAndWarns) {
  const CutCase& c = GetParam();
  ScratchDir dir;
  Sound whole;
  whole.format = c.format;
  whole.channels = c.channels;
  whole.samples = noise(static_cast<std::size_t>(48000 * c.channels), 0.5f, 8);
  if (c.headerLength) whole.samples.resize(4800 * c.channels);
  writeSound(dir / "whole", whole);
  const std::string bytes = fileBytes(dir / "whole");
  ASSERT_GT(static_cast<long>(bytes.size()), c.keptBytes);
  writeBytes(dir / c.file,
             bytes.substr(0, static_cast<std::size_t>(c.keptBytes)));
  // What libsndfile itself decodes from the cut file.
  const Sound held = readDecodable(dir / c.file);
  ASSERT_GT(held.frames(), 0);
  ASSERT_LT(held.frames(), whole.frames());

  const std::string file = c.file;
  const std::string out = "out" + file.substr(file.find_last_of('.'));
  std::vector<std::string> args{c.file, out};
  for (const Step& step : kChain) {
    args.push_back(step.option);
    for (float v : step.values) args.push_back(std::to_string(v));
  }
  const ToolResult result = runTool(args, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string frames = std::to_string(held.frames());
  const std::string expected =
      c.headerLength
          ? "'" + std::string(c.file) + "' is cut short: its header " +
                "announces 4800 frames but it holds only " + frames +
                "; wrote the " + frames + " frames it holds"
          : "cannot read '" + std::string(c.file) + "' past frame " + frames;
  EXPECT_EQ(result.err.rfind("blockdsp-filter: warning: " + expected, 0), 0u)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);

  const Sound written = readSound(dir / out);
  const std::vector<float> filtered = filterDirectly(held, kChain, 0);
  ASSERT_EQ(written.samples.size(), filtered.size());
  for (std::size_t i = 0; i < filtered.size(); ++i) {
    ASSERT_NEAR(written.samples[i], filtered[i], c.tolerance) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutShortTest,
    ::testing::Values(
        CutCase{"Wav16", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 522,
                1.0 / 32768, true},
        CutCase{"WavFloatStereo", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2,
                20000, 0.0, true},
        CutCase{"Aiff24", "cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2,
                3000, 1.0 / 8388608, true},
        CutCase{"AuFloat", "cut.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 1, 9000,
                0.0, true},
        CutCase{"Au16Stereo", "cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2,
                7000, 1.0 / 32768, true},
        // Cut in the middle of a frame: the header's count is still named.
        CutCase{"WavFloatStereoMidFrame", "cut.wav",
                SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 20001, 0.0, true},
        CutCase{"Wav16StereoMidFrame", "cut.wav",
                SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 10003, 1.0 / 32768, true},
        CutCase{"Au16StereoMidFrame", "cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16,
                2, 7001, 1.0 / 32768, true},
        CutCase{"Flac", "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 60000,
                1.0 / 32768, false}),
    caseName);

// Headers that disagree with the file without cutting the audio short: no
// warning. The WAV sizes are patched in place: the RIFF size at byte 4, the
// data size at byte 40 of a plain 44-byte header.
struct HeaderCase {
  const char* name;
  long riffSize;  // -1: as written
  long dataSize;  // -1: as written
};

class WholeFileTest : public ::testing::TestWithParam<HeaderCase> {};

void putLittleEndian(std::string& bytes, std::size_t at, long value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

TEST_P(WholeFileTest, GetsNoWarning) {
  const HeaderCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  in.samples = noise(4800, 0.5f, 9);
  writeSound(dir / "plain.wav", in);
  std::string bytes = fileBytes(dir / "plain.wav");
  ASSERT_EQ(bytes.size(), 44u + 9600u);
  ASSERT_EQ(bytes.substr(36, 4), "data");
  if (c.riffSize >= 0) putLittleEndian(bytes, 4, c.riffSize);
  if (c.dataSize >= 0) putLittleEndian(bytes, 40, c.dataSize);
  writeBytes(dir / "in.wav", bytes);
  const ToolResult result = runTool(commandLine(kChain, false), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readSound(dir / "out.wav").frames(), 4800);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WholeFileTest,
    ::testing::Values(HeaderCase{"AsWritten", -1, -1},
                      // A RIFF size past the end, the data chunk right.
                      HeaderCase{"LongRiff", 44 + 9600 + 1000, -1},
                      // The placeholders of a header written to a stream.
                      HeaderCase{"StreamPlaceholders", 0xFFFFFFFFL,
                                 0xFFFFFFFFL}),
    caseName);

// Output beyond full scale: clipped by integer formats, and counted.
struct ClipCase {
  const char* name;
  int inFormat;
  const char* out;
  std::vector<float> samples;
  const char* gain;
  long clipped;  // expected count; 0: no warning
};

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, CountsTheSamplesBeyondFullScale) {
  const ClipCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = c.inFormat;
  in.samples = c.samples;
  writeSound(dir / "in.wav", in);
  const ToolResult result =
      runTool({"in.wav", c.out, "--gain", c.gain}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  if (c.clipped == 0) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err,
              warningLine(std::to_string(c.clipped) +
                          (c.clipped == 1 ? " sample was" : " samples were") +
                          " beyond full scale and clipped in '" + c.out + "'"));
  }
}

constexpr int kFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kShort = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const std::vector<float> kLevels{0.9f, -0.9f, 0.5f, -0.5f, 0.1f, -0.1f};

INSTANTIATE_TEST_SUITE_P(
    Formats, ClipTest,
    ::testing::Values(
        // +12 dB is a factor of about 3.98: four pass full scale.
        ClipCase{"FloatToFlac", kFloat, "out.flac", kLevels, "12", 4},
        ClipCase{"Wav16", kShort, "out.wav", kLevels, "12", 4},
        ClipCase{"Wav16ToAiff", kShort, "out.aiff", kLevels, "12", 4},
        ClipCase{"OneSample", kFloat, "out.flac", {1.5f, 0.5f, -1.0f}, "0", 1},
        // Full scale itself is not beyond it.
        ClipCase{"FullScale", kFloat, "out.flac", {1.0f, -1.0f, 0.25f}, "0", 0},
        // A float format keeps every value.
        ClipCase{"FloatKeepsThem", kFloat, "out.aiff", kLevels, "12", 0}),
    caseName);

}  // namespace
