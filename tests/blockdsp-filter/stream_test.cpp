// "-" as OUT streams to standard output in a format libsndfile can write to
// a pipe (named with --type); "-" as IN reads a stream from standard input.
// Each stream is compared with the same run between regular files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

// Both runs of a comparison use this same chain, so a mismatch points at the streaming and not at
// the processing.
const std::vector<std::string> kFilter{"--highpass", "200", "--gain", "-2"};

// Puts the two positional names first, then the shared filter options, then what one run adds,
// such as `--type`.
std::vector<std::string> line(const std::string& in, const std::string& out,
                              const std::vector<std::string>& extra) {
  std::vector<std::string> args{in, out};
  args.insert(args.end(), kFilter.begin(), kFilter.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct StreamOutCase {
  const char* name;
  const char* type;
  bool lossless;  // compared bit for bit, else only its length
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const StreamOutCase& c) {
  return os << c.name;
}

class StreamOutTest : public ::testing::TestWithParam<StreamOutCase> {};

// Decodes the piped and the reference output the same way, so the two can be compared. Bytes sent
// to a pipe cannot be rewritten, so a length in the header cannot be corrected after the data;
// hence the reader that takes the frames it can decode.
Sound readAs(const std::string& path, const std::string& type) {
  // A headerless stream: the encoding the tool chose for it.
  if (type == "raw") {
    // Nothing in the data gives the layout, so the channels and rate repeat those of the test's
    // input.
    return readRaw(path, SF_FORMAT_RAW | SF_FORMAT_FLOAT, 2, 48000);
  }
  return readDecodable(path);
}

TEST_P(StreamOutTest, StandardOutputCarriesTheFile) {
  const StreamOutCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.channels = 2;
  // Interleaved stereo: 9600 samples make 4800 frames, a tenth of a second at the default 48000
  // Hz.
  in.samples = noise(2 * 4800, 0.5f, 41);
  writeSound(dir / "in.wav", in);
  // The reference run gets no `--type`; only the extension of its output name tells the format.
  const std::string file = std::string("ref.") + c.type;
  ASSERT_EQ(runTool(line("in.wav", file, {}), dir.path()).status, 0);

  RunOptions piped;
  piped.outputToPipe = true;
  const ToolResult result =
      runTool(line("in.wav", "-", {"--type", c.type}), dir.path(), piped);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  writeBytes(dir / (std::string("got.") + c.type), result.out);
  const Sound got = readAs(dir / (std::string("got.") + c.type), c.type);
  const Sound ref = readAs(dir / file, c.type);
  if (c.lossless) {
    EXPECT_EQ(bits(got.samples), bits(ref.samples));
    EXPECT_EQ(got.frames(), 4800);
  } else {
    // A lossy codec does not give back the exact samples, so only the length is checked: no input
    // frame may be missing, though extra ones may follow, and the pipe must yield as many as the
    // file.
    EXPECT_GE(got.frames(), 4800);
    EXPECT_EQ(got.frames(), ref.frames());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, StreamOutTest,
    ::testing::Values(StreamOutCase{"Au", "au", true},
                      StreamOutCase{"Raw", "raw", true},
                      StreamOutCase{"OggVorbis", "ogg", false},
                      StreamOutCase{"OggOpus", "opus", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct StreamInCase {
  const char* name;
  int format;
  const char* refusal;  // "" when the stream is read
};

std::ostream& operator<<(std::ostream& os, const StreamInCase& c) {
  return os << c.name;
}

class StreamInTest : public ::testing::TestWithParam<StreamInCase> {};

TEST_P(StreamInTest, StandardInputIsReadAsTheFileWouldBe) {
  const StreamInCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = c.format;
  in.samples = noise(3000, 0.5f, 42);
  writeSound(dir / "in.snd", in);
  RunOptions fed;
  fed.feedInput = true;
  fed.input = fileBytes(dir / "in.snd");
  const ToolResult result = runTool(line("-", "out.wav", {}), dir.path(), fed);
  // A refused stream must also leave no output behind: the directory may hold nothing but the
  // input. The reference run comes after this branch, so its file cannot disturb that check.
  if (*c.refusal != '\0') {
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
    EXPECT_EQ(dir.entries(), std::set<std::string>{"in.snd"});
    return;
  }
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(runTool(line("in.snd", "ref.wav", {}), dir.path()).status, 0);
  const Sound got = readSound(dir / "out.wav");
  EXPECT_EQ(got.frames(), 3000);
  // Both runs start from the same encoded bytes, so the rounding of the noise to 16 or 24 bits
  // affects them alike and exact equality holds for integer formats too.
  EXPECT_EQ(bits(got.samples), bits(readSound(dir / "ref.wav").samples));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StreamInTest,
    ::testing::Values(
        StreamInCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, ""},
        StreamInCase{"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
        StreamInCase{"Au24", SF_FORMAT_AU | SF_FORMAT_PCM_24, ""},
        StreamInCase{"Aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, ""},
        // libsndfile's FLAC decoder needs to seek.
        StreamInCase{"FlacIsRefused", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                     "standard input is not a sound file libsndfile can read "
                     "as a stream"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
