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
#include <tuple>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

// The same `chain` makes the tool's command line and drives the direct library run, so the two
// sides cannot drift apart.
struct ChainCase {
  const char* name;
  int channels;
  int sampleRate;
  long frames;
  std::vector<Step> chain;
};

std::ostream& operator<<(std::ostream& os, const ChainCase& c) {
  return os << c.name;
}

// Seeding the noise with the frame count gives a case the same samples whenever it runs, and an
// amplitude of 0.7 keeps them inside full scale. Samples are interleaved, so 1000 stereo frames
// take 2000 values.
Sound noiseInput(int channels, int sampleRate, long frames, int format) {
  Sound in;
  in.format = format;
  in.channels = channels;
  in.sampleRate = sampleRate;
  in.samples = noise(static_cast<std::size_t>(frames * channels), 0.7f,
                     static_cast<unsigned>(frames));
  return in;
}

class ChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, EqualsTheLibraryRunDirectly) {
  const ChainCase& c = GetParam();
  ScratchDir dir;
  // Float samples go to disk without rounding, so `in` itself can feed filterDirectly() below;
  // TailTest, which also uses integer formats, has to read the file back first.
  const Sound in = noiseInput(c.channels, c.sampleRate, c.frames,
                              SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  writeSound(dir / "in.wav", in);

  const ToolResult result = runTool(commandLine(c.chain, false), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The exact set of names also shows that no temporary file stays behind.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.wav", "out.wav"}));

  const Sound out = readSound(dir / "out.wav");
  EXPECT_EQ(out.format, in.format);
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_EQ(out.sampleRate, in.sampleRate);
  EXPECT_EQ(bits(out.samples), bits(filterDirectly(in, c.chain, 0)));
}

const std::vector<Step> kFourStages{{"--lowpass", {2000}},
                                    {"--bandreject", {5000, 800}},
                                    {"--gain", {-3}},
                                    {"--highpass", {100}}};

// 1000 frames are three blocks of 256 and a remainder of 232, while 768 frames leave no remainder.
// 21000 Hz lies just under the Nyquist limit of 22050 Hz for a rate of 44100 Hz. The last row has
// an empty list of steps.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(
        ChainCase{"MonoLowpass", 1, 44100, 1000, {{"--lowpass", {1000}}}},
        ChainCase{"MonoNearNyquist", 1, 44100, 700, {{"--lowpass", {21000}}}},
        ChainCase{"StereoFourStages", 2, 48000, 1000, kFourStages},
        ChainCase{"WholeBlocks",
                  1,
                  48000,
                  3 * 256,
                  {{"--highpass", {300}}, {"--lowpass", {8000}}}},
        ChainCase{"NoStages", 2, 48000, 300, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Input lengths around the 256-frame blocks the tool calls the library
// with, mono and stereo, with and without the ring-out: always the
// library's own output for the same blocks.
class BlockEdgeTest
    : public ::testing::TestWithParam<std::tuple<long, int, bool>> {};

TEST_P(BlockEdgeTest, EqualsTheLibraryRunDirectly) {
  const auto [frames, channels, tail] = GetParam();
  ScratchDir dir;
  const Sound in =
      noiseInput(channels, 44100, frames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  writeSound(dir / "in.wav", in);
  const std::vector<Step> chain{{"--highpass", {150}},
                                {"--bandreject", {3000, 400}}};
  const ToolResult result = runTool(commandLine(chain, tail), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Sound out = readSound(dir / "out.wav");
  // The length of the ring-out is taken from the output and handed to filterDirectly(), so this
  // test checks whether there is one and what it holds; when it has to stop is left to TailTest.
  const long ringOut = out.frames() - frames;
  EXPECT_EQ(ringOut > 0, tail) << ringOut;
  EXPECT_EQ(bits(out.samples), bits(filterDirectly(in, chain, ringOut)));
}

// Nine lengths, two channel counts and both tail settings make 36 runs. 1025 is four blocks and
// one frame, the smallest possible remainder after several whole ones.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BlockEdgeTest,
    ::testing::Combine(::testing::Values(1l, 2l, 255l, 256l, 257l, 511l, 512l,
                                         513l, 1025l),
                       ::testing::Values(1, 2), ::testing::Bool()),
    [](const auto& info) {
      return std::to_string(std::get<0>(info.param)) + "Frames" +
             (std::get<1>(info.param) == 2 ? "Stereo" : "Mono") +
             (std::get<2>(info.param) ? "Tail" : "");
    });

// --tail: silence as input through the whole chain, written in blocks of
// 256 frames until the output format can no longer resolve what is left.
struct TailCase {
  const char* name;
  int channels;
  int sampleRate;
  long frames;
  std::vector<Step> chain;
  int format;
  double floor;  // half a step of the format, or -150 dBFS for floats
  bool rings;    // whether any ring-out is expected at all
};

std::ostream& operator<<(std::ostream& os, const TailCase& c) {
  return os << c.name;
}

class TailTest : public ::testing::TestWithParam<TailCase> {};

// `err` without the warnings that give a shallow notch's depth.
std::string withoutNotchWarnings(const std::string& err) {
  std::string kept;
  std::string::size_type at = 0;
  while (at < err.size()) {
    std::string::size_type end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.find(" is a notch only ") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

// The peak is taken over absolute values, in double like the floors it is compared with. `from`
// counts interleaved samples, not frames, and a start at or past the end gives 0.
double largest(const std::vector<float>& samples, std::size_t from) {
  double peak = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
  }
  return peak;
}

TEST_P(TailTest, RingsOutUntilTheFormatResolvesNothingMore) {
  const TailCase& c = GetParam();
  ScratchDir dir;
  const Sound in = noiseInput(c.channels, c.sampleRate, c.frames, c.format);
  writeSound(dir / "in.wav", in);
  // What the tool reads: an integer input is already quantised.
  const Sound read = readSound(dir / "in.wav");

  const ToolResult result = runTool(commandLine(c.chain, true), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(withoutNotchWarnings(result.err), "");
  const Sound out = readSound(dir / "out.wav");
  ASSERT_GE(out.frames(), c.frames);
  const long tail = out.frames() - c.frames;
  EXPECT_EQ(tail % 256, 0) << tail;
  EXPECT_EQ(tail > 0, c.rings) << tail;

  // The ring-out continues the filtering without a seam: it is exactly the
  // library's output for the input followed by that much silence.
  const std::vector<float> expected = filterDirectly(read, c.chain, tail);
  if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
    EXPECT_EQ(bits(out.samples), bits(expected));
  } else {
    ASSERT_EQ(out.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_NEAR(out.samples[i], expected[i], 2 * c.floor + 1e-9) << i;
    }
  }
  // It stops once nothing the format resolves follows: ten more seconds of
  // silence through the chain stay below its resolution...
  DirectChain direct(c.chain, c.sampleRate, c.channels);
  std::vector<float> replay = read.samples;
  replay.resize(replay.size() + static_cast<std::size_t>(tail * c.channels));
  direct.run(replay);
  const std::vector<float> after =
      direct.silence(static_cast<std::size_t>(10 * c.sampleRate));
  EXPECT_LT(largest(after, 0), c.floor);
  // ...and no sooner: the last two blocks written still held some of it.
  if (tail > 0) {
    const std::size_t lastBlocks = static_cast<std::size_t>(
        (c.frames + tail - std::min(tail, 512l)) * c.channels);
    EXPECT_GE(largest(expected, lastBlocks), c.floor);
  }
}

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kShortWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
// 10^-7.5, about 3.2e-8. Floats have no fixed step to halve, so a level takes its place.
const double kFloatFloor = std::pow(10.0, -150.0 / 20.0);
// Full scale is 32768 steps in 16 bits, so half a step is about 1.5e-5, or -96 dBFS: the same
// filter may stop ringing far sooner here than in a float file.
const double kShortFloor = 0.5 / 32768.0;
const double kFloor24 = 0.5 / 8388608.0;

// Two rows place a gain on either side of a bandpass: 20 dB at the end multiplies the ring-out by
// ten, so the level that counts is the one leaving the whole chain. A gain alone holds no state
// and is silent as soon as its input is, so no ring-out is expected. The 100-frame row ends before
// its first block is full.
INSTANTIATE_TEST_SUITE_P(
    Tails, TailTest,
    ::testing::Values(TailCase{"StereoFourStages", 2, 48000, 1000, kFourStages,
                               kFloatWav, kFloatFloor, true},
                      // A narrow notch rings for a long time after the input.
                      TailCase{"MainsNotch",
                               1,
                               48000,
                               4800,
                               {{"--bandreject", {50, 10}}},
                               kFloatWav,
                               kFloatFloor,
                               true},
                      TailCase{"MainsNotchShort",
                               1,
                               48000,
                               4800,
                               {{"--bandreject", {50, 10}}},
                               kShortWav,
                               kShortFloor,
                               true},
                      TailCase{
                          "NarrowBandThenLowpass",
                          2,
                          48000,
                          2000,
                          {{"--bandpass", {1000, 20}}, {"--lowpass", {8000}}},
                          kWav24,
                          kFloor24,
                          true},
                      TailCase{"GainFirst",
                               2,
                               48000,
                               900,
                               {{"--gain", {6}}, {"--bandpass", {3000, 500}}},
                               kFloatWav,
                               kFloatFloor,
                               true},
                      TailCase{"GainLast",
                               2,
                               48000,
                               900,
                               {{"--bandpass", {3000, 500}}, {"--gain", {20}}},
                               kFloatWav,
                               kFloatFloor,
                               true},
                      TailCase{"LowHighpass",
                               1,
                               44100,
                               3 * 256,
                               {{"--highpass", {20}}},
                               kShortWav,
                               kShortFloor,
                               true},
                      TailCase{"OneShortBlock",
                               1,
                               22050,
                               100,
                               {{"--bandreject", {1000, 200}}},
                               kFloatWav,
                               kFloatFloor,
                               true},
                      TailCase{"GainOnly",
                               1,
                               48000,
                               300,
                               {{"--gain", {-6}}},
                               kFloatWav,
                               kFloatFloor,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// A ring-out that would last minutes is cut at 60 s, with a warning.
TEST(Output, TailStopsAfterSixtySeconds) {
  ScratchDir dir;
  Sound in;
  // The low rate keeps the files small. At 8000 Hz the limit of 60 s is 480000 frames, exactly
  // 1875 blocks of 256, so the cut falls on a block boundary.
  in.sampleRate = 8000;
  in.samples = noise(800, 0.5f, 51);
  writeSound(dir / "in.wav", in);
  // Its poles lie within 2e-5 of the unit circle: 150 dB take over 2 min.
  const std::vector<Step> chain{{"--bandpass", {1000, 0.015625f}}};
  const ToolResult result = runTool(commandLine(chain, true), dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "blockdsp-filter: warning: the ring-out was cut at 60 s, the "
            "longest --tail writes\n");
  const Sound out = readSound(dir / "out.wav");
  EXPECT_EQ(out.frames(), 800 + 60 * 8000);
  EXPECT_EQ(bits(out.samples), bits(filterDirectly(in, chain, 60 * 8000)));
}

// With no frames there is nothing that could ring, so --tail adds nothing; the output must still
// be a sound file that opens, since readSound() records a failure otherwise.
TEST(Output, EmptyInputGivesEmptyOutputAndNoTail) {
  ScratchDir dir;
  writeSound(dir / "in.wav", Sound{});
  const ToolResult result =
      runTool({"in.wav", "out.wav", "--lowpass", "1000", "--tail"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(dir / "out.wav").frames(), 0);
}

// 0.5 times 3.981 is about 1.99, or 65225 steps of 16 bits; wrapped, that would be stored as about
// -311 instead of 32767.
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
  // About 13045. The tolerance of 20 steps leaves room for the input's own rounding to 16 bits,
  // which the gain enlarges about four times.
  EXPECT_NEAR(out[4], 0.1 * 3.981 * 32768, 20);
  EXPECT_NEAR(out[5], -0.1 * 3.981 * 32768, 20);
}

struct FormatCase {
  const char* name;
  int inputFormat;
  const char* output;
  int expectedFormat;
  std::vector<std::string> extra;  // more options, such as --type
  bool padded = false;  // the encoder may add frames around the sound
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
  return os << c.name;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

// Only format and length are checked, not the samples, because several rows use lossy encodings.
TEST_P(FormatTest, FollowsTheOutputExtension) {
  const FormatCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = c.inputFormat;
  in.channels = 2;
  // Two channels of 300 frames. The sample rate stays at the default of Sound, which has to be one
  // that all the encoders here accept; Opus takes 8, 12, 16, 24 or 48 kHz.
  in.samples = noise(2 * 300, 0.5f, 7);
  // The extension says nothing of the WAV or AIFF data inside, so the tool has to find the input's
  // format from the contents.
  writeSound(dir / "in.snd", in);
  std::vector<std::string> args{"in.snd", c.output, "--lowpass", "5000"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const ToolResult result = runTool(args, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Sound out = readSound(dir / c.output);
  EXPECT_EQ(out.format, c.expectedFormat)
      << std::hex << out.format << " instead of " << c.expectedFormat;
  if (c.padded) {
    EXPECT_GE(out.frames(), 300);
  } else {
    EXPECT_EQ(out.frames(), 300);
  }
}

constexpr int kWav = SF_FORMAT_WAV;
constexpr int kAiff = SF_FORMAT_AIFF;
constexpr int kFlac = SF_FORMAT_FLAC;
constexpr int kOgg = SF_FORMAT_OGG;

// The integer width of the input is kept in the PCM rows. Upper case in out.AIF and in the
// argument FLAC covers spelling in either case. TypeOverExtension sets the extension against
// --type, and --type must win.
INSTANTIATE_TEST_SUITE_P(
    Extensions, FormatTest,
    ::testing::Values(
        FormatCase{"SameAsInput",
                   kWav | SF_FORMAT_PCM_24,
                   "out.wav",
                   kWav | SF_FORMAT_PCM_24,
                   {}},
        FormatCase{"FloatToAiff",
                   kWav | SF_FORMAT_FLOAT,
                   "out.aiff",
                   kAiff | SF_FORMAT_FLOAT,
                   {}},
        FormatCase{"ShortAiffSpelling",
                   kWav | SF_FORMAT_PCM_16,
                   "out.AIF",
                   kAiff | SF_FORMAT_PCM_16,
                   {}},
        FormatCase{"AiffToWav",
                   kAiff | SF_FORMAT_PCM_16,
                   "out.wav",
                   kWav | SF_FORMAT_PCM_16,
                   {}},
        // FLAC has no float samples: the most precise integers instead.
        FormatCase{"FloatToFlac",
                   kWav | SF_FORMAT_FLOAT,
                   "out.flac",
                   kFlac | SF_FORMAT_PCM_24,
                   {}},
        FormatCase{"ShortToFlac",
                   kWav | SF_FORMAT_PCM_16,
                   "out.flac",
                   kFlac | SF_FORMAT_PCM_16,
                   {}},
        FormatCase{"OggIsVorbis",
                   kWav | SF_FORMAT_FLOAT,
                   "out.ogg",
                   kOgg | SF_FORMAT_VORBIS,
                   {}},
        FormatCase{"OpusIsOggOpus",
                   kWav | SF_FORMAT_FLOAT,
                   "out.opus",
                   kOgg | SF_FORMAT_OPUS,
                   {}},
        FormatCase{"Mp3",
                   kWav | SF_FORMAT_PCM_16,
                   "out.mp3",
                   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                   {},
                   true},
        // --type names the format whatever the name of OUT.
        FormatCase{"TypeWithoutExtension",
                   kWav | SF_FORMAT_FLOAT,
                   "out",
                   kWav | SF_FORMAT_FLOAT,
                   {"--type", "wav"}},
        FormatCase{"TypeOverExtension",
                   kWav | SF_FORMAT_PCM_16,
                   "out.wav",
                   kFlac | SF_FORMAT_PCM_16,
                   {"--type", "FLAC"}},
        FormatCase{"TypeOfInput",
                   kAiff | SF_FORMAT_PCM_24,
                   "out.dat",
                   kAiff | SF_FORMAT_PCM_24,
                   {"--type", "aif"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two sounds differ in length, 500 frames against 40, so the frame count alone tells whether
// out.wav was replaced.
TEST(Output, ReplacesAnExistingFileKeepingItsPermissions) {
  ScratchDir dir;
  Sound in;
  in.samples = noise(500, 0.5f, 11);
  writeSound(dir / "in.wav", in);
  Sound earlier;
  earlier.samples = noise(40, 0.5f, 12);
  writeSound(dir / "out.wav", earlier);
  // 0600 differs from the 0644 that a newly created file would usually get under the umask of 022
  // set below, so permissions that were not carried over would show.
  ASSERT_EQ(chmod((dir / "out.wav").c_str(), 0600), 0);

  // The replaced file keeps its own permissions, whatever the umask.
  const mode_t previous = umask(022);  // inherited by the tool
  const ToolResult result =
      runTool({"in.wav", "out.wav", "--highpass", "200"}, dir.path());
  // The umask belongs to the whole process, so it is put back before the next assertion that could
  // leave the test.
  umask(previous);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(dir / "out.wav").frames(), 500);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.wav", "out.wav"}));
  struct stat status {};
  ASSERT_EQ(stat((dir / "out.wav").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(CommandLine, HelpListsEveryOption) {
  ScratchDir dir;
  // --help wins over anything else on the line.
  const ToolResult result = runTool({"--bogus", "--help"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // rfind() with position 0 can match at the very start alone, so this tests for a prefix.
  EXPECT_EQ(result.out.rfind("Usage: blockdsp-filter IN OUT", 0), 0u);
  for (const char* option :
       {"--lowpass HZ", "--highpass HZ", "--bandpass CENTRE BW",
        "--bandreject CENTRE BW", "--gain DB", "--tail", "--type NAME",
        "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(CommandLine, VersionPrintsTheLibraryVersion) {
  ScratchDir dir;
  const ToolResult result = runTool({"--version"}, dir.path());
  EXPECT_EQ(result.status, 0);
  // The expected text is built from the macro, so the test follows a change of version by itself.
  EXPECT_EQ(result.out,
            std::string("blockdsp-filter ") + BLOCKDSP_FILTER_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
