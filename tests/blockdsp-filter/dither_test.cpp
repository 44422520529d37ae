// --bits, --float and the dither: which runs are dithered (the output has
// fewer integer bits than the input), what the dither does (within a step
// and a half of the float output, centred on it, exact zeros kept, the
// same for the same seed, other for another), and that without it the
// output is libsndfile's rounding of the float output, as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

const std::vector<std::string> kChain{"--highpass", "80", "--lowpass", "8000"};

std::vector<std::string> args(const std::string& in, const std::string& out,
                              std::vector<std::string> extra) {
  std::vector<std::string> all{in, out};
  all.insert(all.end(), kChain.begin(), kChain.end());
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

struct EncodingCase {
  const char* name;
  int input;  // the input's encoding
  std::vector<std::string> options;
  int subtype;  // the output's encoding
  bool dithered;
};

std::ostream& operator<<(std::ostream& os, const EncodingCase& c) {
  return os << c.name;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, DithersOnlyWhereBitsAreLost) {
  const EncodingCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.format = SF_FORMAT_WAV | c.input;
  in.channels = 2;
  in.samples.assign(2 * 500, 0.0f);  // 500 frames of silence first
  const std::vector<float> loud = noise(2 * 4000, 0.5f, 21);
  in.samples.insert(in.samples.end(), loud.begin(), loud.end());
  writeSound(dir / "in.wav", in);
  const ToolResult run =
      runTool(args("in.wav", "out.wav", c.options), dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  SF_INFO info{};
  SNDFILE* file = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.subtype);
  // The float output of the same run: libsndfile rounds it to within a
  // step (its 24-bit conversion truncates), the dither goes past that.
  const ToolResult floats =
      runTool(args("in.wav", "float.wav", {"--float"}), dir.path());
  ASSERT_EQ(floats.status, 0) << floats.err;
  const Sound out = readSound(dir / "out.wav");
  const Sound exact = readSound(dir / "float.wav");
  ASSERT_EQ(out.samples.size(), exact.samples.size());
  const int depth = c.subtype == SF_FORMAT_PCM_16   ? 16
                    : c.subtype == SF_FORMAT_PCM_24 ? 24
                                                    : 0;
  if (depth == 0) {
    EXPECT_EQ(bits(out.samples), bits(exact.samples));
    return;
  }
  const double step = std::ldexp(1.0, 1 - depth);
  double worst = 0;
  for (std::size_t i = 0; i < out.samples.size(); ++i) {
    worst = std::max(
        worst, std::fabs(double(out.samples[i]) - exact.samples[i]) / step);
  }
  EXPECT_EQ(worst > 1.0 + 1e-9, c.dithered) << worst;
  if (!c.dithered) return;
  // Dithered: within 1.5 steps of the float output, centred on it, noisy,
  // and the leading silence still exact zeros.
  double sum = 0, squares = 0;
  for (std::size_t i = 0; i < out.samples.size(); ++i) {
    const double e = (double(out.samples[i]) - exact.samples[i]) / step;
    ASSERT_LE(std::fabs(e), 1.5) << i;
    if (i < 2 * 500) {
      ASSERT_EQ(out.samples[i], 0.0f) << i;
    }
    sum += e;
    squares += e * e;
  }
  const double n = double(out.samples.size() - 2 * 500);
  EXPECT_LT(std::fabs(sum / n), 0.05);
  // TPDF noise of one step either side, plus rounding: 1/6 + 1/12 = 1/4.
  EXPECT_NEAR(squares / n, 0.25, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodingTest,
    ::testing::Values(
        EncodingCase{"FloatTo16",
                     SF_FORMAT_FLOAT,
                     {"--bits", "16"},
                     SF_FORMAT_PCM_16,
                     true},
        EncodingCase{"FloatTo16NoDither",
                     SF_FORMAT_FLOAT,
                     {"--bits=16", "--no-dither"},
                     SF_FORMAT_PCM_16,
                     false},
        EncodingCase{"FloatTo24",
                     SF_FORMAT_FLOAT,
                     {"--bits", "24"},
                     SF_FORMAT_PCM_24,
                     true},
        EncodingCase{"Int24To16",
                     SF_FORMAT_PCM_24,
                     {"--bits", "16"},
                     SF_FORMAT_PCM_16,
                     true},
        EncodingCase{
            "Int16Kept", SF_FORMAT_PCM_16, {}, SF_FORMAT_PCM_16, false},
        EncodingCase{"Int16To24",
                     SF_FORMAT_PCM_16,
                     {"--bits", "24"},
                     SF_FORMAT_PCM_24,
                     false},
        EncodingCase{"Int16ToFloat",
                     SF_FORMAT_PCM_16,
                     {"--float"},
                     SF_FORMAT_FLOAT,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dither, TheSameForTheSameSeedOnly) {
  ScratchDir dir;
  Sound in;
  in.samples = noise(6000, 0.5f, 22);
  writeSound(dir / "in.wav", in);
  std::vector<std::string> outputs;
  for (const std::vector<std::string>& seed : {std::vector<std::string>{},
                                               {"--dither-seed", "1"},
                                               {"--dither-seed=2"}}) {
    std::vector<std::string> options{"--bits", "16"};
    options.insert(options.end(), seed.begin(), seed.end());
    const ToolResult run =
        runTool(args("in.wav", "out.wav", options), dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    outputs.push_back(fileBytes(dir / "out.wav"));
  }
  EXPECT_EQ(outputs[0], outputs[1]);  // 1 is the default
  EXPECT_NE(outputs[0], outputs[2]);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) {
  return os << c.name;
}

class EncodingRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(EncodingRefusedTest, SaysWhy) {
  const RefusedCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.samples = noise(600, 0.5f, 23);
  writeSound(dir / "in.wav", in);
  const ToolResult run = runTool(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodingRefusedTest,
    ::testing::Values(RefusedCase{"TwentyBits",
                                  {"in.wav", "out.wav", "--bits", "20"},
                                  "--bits: '20' is not 16, 24 or 32"},
                      RefusedCase{"BothEncodings",
                                  {"in.wav", "out.wav", "--bits=16", "--float"},
                                  "give one"},
                      RefusedCase{"FlacOf32Bits",
                                  {"in.wav", "out.flac", "--bits", "32"},
                                  "its format takes no 32-bit integer samples"},
                      RefusedCase{"FlacOfFloats",
                                  {"in.wav", "out.flac", "--float"},
                                  "its format takes no 32-bit float samples"},
                      RefusedCase{"NegativeSeed",
                                  {"in.wav", "out.wav", "--dither-seed", "-1"},
                                  "--dither-seed: '-1' is not a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
