// The command line's GNU forms: "--name=value" gives an option its (first)
// value, a band's two values may follow '=' separated by a comma, and "--"
// ends the options. Each spelling gives the same output bits as the plain
// one; the wrong ones are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

struct SpellingCase {
  const char* name;
  std::vector<std::string> plain;
  std::vector<std::string> spelt;
};

std::ostream& operator<<(std::ostream& os, const SpellingCase& c) {
  return os << c.name;
}

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(SpellingTest, GivesTheSameOutput) {
  const SpellingCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.samples = noise(3000, 0.5f, 12);
  writeSound(dir / "in.wav", in);
  writeSound(dir / "-in.wav", in);
  const ToolResult plain = runTool(c.plain, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string expected = soundFileBytes(dir / "out.wav");
  const ToolResult spelt = runTool(c.spelt, dir.path());
  ASSERT_EQ(spelt.status, 0) << spelt.err;
  EXPECT_EQ(spelt.err, plain.err);
  EXPECT_EQ(soundFileBytes(dir / "out.wav"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SpellingTest,
    ::testing::Values(
        SpellingCase{"Equals",
                     {"in.wav", "out.wav", "--lowpass", "1000"},
                     {"in.wav", "out.wav", "--lowpass=1000"}},
        SpellingCase{"NegativeAfterEquals",
                     {"in.wav", "out.wav", "--gain", "-6"},
                     {"in.wav", "out.wav", "--gain=-6"}},
        SpellingCase{"BandWithComma",
                     {"in.wav", "out.wav", "--bandpass", "1000", "300"},
                     {"in.wav", "out.wav", "--bandpass=1000,300"}},
        SpellingCase{"BandWithEqualsAndNext",
                     {"in.wav", "out.wav", "--bandreject", "1000", "300"},
                     {"in.wav", "out.wav", "--bandreject=1000", "300"}},
        SpellingCase{
            "TypeWithEquals",
            {"in.wav", "out.wav", "--type", "wav", "--tail", "--highpass",
             "100"},
            {"in.wav", "out.wav", "--type=wav", "--tail", "--highpass=100"}},
        SpellingCase{"OptionsFirst",
                     {"in.wav", "out.wav", "--highpass", "100"},
                     {"--highpass=100", "in.wav", "out.wav"}},
        SpellingCase{"EndOfOptions",
                     {"in.wav", "out.wav", "--highpass", "100"},
                     {"--highpass", "100", "--", "-in.wav", "out.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WrongCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const WrongCase& c) {
  return os << c.name;
}

class WrongSpellingTest : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongSpellingTest, IsRefused) {
  const WrongCase& c = GetParam();
  ScratchDir dir;
  Sound in;
  in.samples = noise(300, 0.5f, 13);
  writeSound(dir / "in.wav", in);
  const ToolResult result = runTool(c.args, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(dir.entries().count("out.wav"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Options, WrongSpellingTest,
    ::testing::Values(WrongCase{"ValueOnAFlag",
                                {"in.wav", "out.wav", "--tail=yes"},
                                "--tail takes no value"},
                      WrongCase{"EmptyValue",
                                {"in.wav", "out.wav", "--lowpass="},
                                "--lowpass: '' is not a number"},
                      WrongCase{"BandMissingSecond",
                                {"in.wav", "out.wav", "--bandpass=1000"},
                                "--bandpass needs two values"},
                      WrongCase{"BadSecondAfterComma",
                                {"in.wav", "out.wav", "--bandpass=1000,x"},
                                "--bandpass: 'x' is not a number"},
                      WrongCase{
                          "OptionAfterEndOfOptions",
                          {"in.wav", "out.wav", "--", "--lowpass", "1000"},
                          "unexpected argument '--lowpass'"},
                      WrongCase{"UnknownWithEquals",
                                {"in.wav", "out.wav", "--low=1000"},
                                "unknown option '--low'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
