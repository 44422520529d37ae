// Every input blockdsp-filter refuses: one line on stderr, exit status 1,
// and every file in the directory exactly as it was (no partial or
// temporary output, an existing OUT untouched).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

// One command line and the refusal it must meet. The paths in args are relative to the scratch
// directory that populate fills, which is also where the tool is run.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // a part of the one line expected on stderr
};

// GoogleTest prints the parameter of a failed test through this operator, so the report shows the
// case's name instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RefusedCase& c) {
  return os << c.name;
}

// in.wav: stereo 48 kHz; out.wav: an earlier output that must survive.
void populate(const ScratchDir& dir) {
  Sound stereo;
  stereo.channels = 2;
  stereo.samples = noise(2 * 600, 0.5f, 1);
  writeSound(dir / "in.wav", stereo);
  Sound earlier;
  earlier.samples = noise(100, 0.5f, 2);
  writeSound(dir / "out.wav", earlier);
  Sound other;
  other.sampleRate = 44100;
  other.samples = noise(200, 0.5f, 4);
  writeSound(dir / "in44k.wav", other);
  std::ofstream(dir / "text.wav") << "not a sound file\n";
  std::ofstream(dir / "empty.wav");
  mkdir((dir / "subdir").c_str(), 0777);
  ASSERT_EQ(link((dir / "in.wav").c_str(), (dir / "hardlink.wav").c_str()), 0);
  ASSERT_EQ(symlink("in.wav", (dir / "symlink.wav").c_str()), 0);
}

// Maps each name in the directory to its content. Comparing two such maps shows a changed file, a
// missing one and a new one alike, so a leftover temporary file fails the test too.
std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.entries()) {
    files[name] = fileBytes(dir / name);
  }
  return files;
}

// Checks a refusal apart from the files: the status, an empty standard output and the form of the
// message. The EXPECT checks don't stop at the first failure, so one run reports everything that
// differs.
void expectRefused(const ToolResult& result, const std::string& message) {
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Searching backwards from position 0 can match at the very start only, so this asks whether the
  // text begins with the tool's name.
  EXPECT_EQ(result.err.rfind("blockdsp-filter: ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
      << result.err;
  // Together with the count of one, a newline in last place means that the message is a single
  // complete line.
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
}

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// The first snapshot has to come after populate and before the run; the second then shows what the
// tool alone did. In most cases out.wav already exists, so the comparison also proves that it was
// neither truncated nor rewritten.
TEST_P(RefusedTest, PrintsOneLineAndChangesNoFile) {
  ScratchDir dir;
  populate(dir);
  const auto before = snapshot(dir);
  expectRefused(runTool(GetParam().args, dir.path()), GetParam().message);
  EXPECT_EQ(snapshot(dir), before);
}

// These are fragments shared by several cases. This one stops before the upper limit, so it fits
// whatever way the tool prints that number.
const char kRange[] = "is not between 0 and";
const char kNumber[] = "is not a number";
const char kSame[] = "is the same file as the input";

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedTest,
    ::testing::Values(
        RefusedCase{"Missing", {"missing.wav", "out.wav"}, "cannot read"},
        RefusedCase{"Directory", {"subdir", "out.wav"}, "is a directory"},
        RefusedCase{"NotSound", {"text.wav", "out.wav"}, "not a sound file"},
        RefusedCase{"Empty", {"empty.wav", "out.wav"}, "not a sound file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ends of the range are excluded: 0 and 24000, half of in.wav's 48 kHz, are refused as well
// as what lies beyond them. Centre and bandwidth are each held to it, so 1000 with a bandwidth of
// 30000 fails on the second value. Near 24000 a float's steps are about 0.002 apart, which is why
// 23999.9999999 becomes 24000 once converted and has to be checked after the conversion.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, RefusedTest,
    ::testing::Values(
        RefusedCase{"Zero", {"in.wav", "out.wav", "--lowpass", "0"}, kRange},
        RefusedCase{
            "Negative", {"in.wav", "out.wav", "--lowpass", "-100"}, kRange},
        RefusedCase{
            "Nyquist", {"in.wav", "out.wav", "--highpass", "24000"}, kRange},
        // Rounds to 24000 as the float the library is given.
        RefusedCase{"NyquistAsFloat",
                    {"in.wav", "out.wav", "--lowpass", "23999.9999999"},
                    kRange},
        RefusedCase{
            "Infinite", {"in.wav", "out.wav", "--lowpass", "inf"}, kRange},
        RefusedCase{"ZeroBandwidth",
                    {"in.wav", "out.wav", "--bandpass", "1000", "0"},
                    kRange},
        RefusedCase{"CentreAboveNyquist",
                    {"in.wav", "out.wav", "--bandpass", "25000", "100"},
                    kRange},
        RefusedCase{"BandwidthAboveNyquist",
                    {"in.wav", "out.wav", "--bandreject", "1000", "30000"},
                    kRange},
        // A valid stage before a bad one does not let the run start.
        RefusedCase{
            "LaterStage",
            {"in.wav", "out.wav", "--lowpass", "1000", "--highpass", "1e9"},
            kRange}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole text must be a number, so 1000Hz is refused for its ending and an empty value for
// having no digits. The text nan counts as no number, while inf is read as one and fails the later
// test for a finite gain. A gain is checked as a factor: 771 dB is 10 to the power 38.55, about
// 3.55e38, above the largest float of about 3.40e38, whereas 770 dB, about 3.16e38, would still
// fit.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RefusedTest,
    ::testing::Values(
        RefusedCase{"Word", {"in.wav", "out.wav", "--lowpass", "abc"}, kNumber},
        RefusedCase{
            "Unit", {"in.wav", "out.wav", "--lowpass", "1000Hz"}, kNumber},
        RefusedCase{
            "EmptyText", {"in.wav", "out.wav", "--highpass", ""}, kNumber},
        RefusedCase{"NaN", {"in.wav", "out.wav", "--lowpass", "nan"}, kNumber},
        RefusedCase{"Bandwidth",
                    {"in.wav", "out.wav", "--bandreject", "1000", "wide"},
                    kNumber},
        RefusedCase{"Gain", {"in.wav", "out.wav", "--gain", "loud"}, kNumber},
        RefusedCase{"InfiniteGain",
                    {"in.wav", "out.wav", "--gain", "inf"},
                    "must be finite"},
        // Finite in decibels, but infinite as the float the library gets.
        RefusedCase{"HugeGain",
                    {"in.wav", "out.wav", "--gain", "1000"},
                    "must be finite"},
        RefusedCase{"GainJustBeyondFloat",
                    {"in.wav", "out.wav", "--gain", "771"},
                    "must be finite"},
        RefusedCase{"MissingValue",
                    {"in.wav", "out.wav", "--lowpass"},
                    "needs a value"},
        RefusedCase{"MissingBandwidth",
                    {"in.wav", "out.wav", "--bandpass", "1000"},
                    "needs two values"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first four cases reach one file by two routes: the same path, a detour through subdir, a
// second hard link and a symbolic link. Comparing the path texts would catch the first alone. The
// detour needs subdir to exist, and nowhere must not exist, which populate sees to. The remaining
// cases concern the place or the format of the output, where the format comes from --type or else
// from the extension.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedTest,
    ::testing::Values(
        RefusedCase{"SamePath", {"in.wav", "in.wav", "--gain", "6"}, kSame},
        RefusedCase{"OtherSpelling",
                    {"in.wav", "subdir/../in.wav", "--gain", "6"},
                    kSame},
        RefusedCase{"HardLink", {"in.wav", "hardlink.wav"}, kSame},
        RefusedCase{"SymbolicLink", {"symlink.wav", "in.wav"}, kSame},
        RefusedCase{"NoOutputDirectory",
                    {"in.wav", "nowhere/out.wav"},
                    "cannot create a file beside"},
        RefusedCase{"OutputIsDirectory",
                    {"in.wav", "subdir"},
                    "cannot write 'subdir': it is a directory"},
        RefusedCase{"UnknownExtension",
                    {"in.wav", "out.xyz"},
                    "'xyz' names no format libsndfile writes; libsndfile "
                    "writes aif, aifc, aiff, au, "},
        RefusedCase{"NoExtension", {"in.wav", "out"}, "it has no extension"},
        RefusedCase{"UnknownType",
                    {"in.wav", "out.wav", "--type", "mp4"},
                    "'mp4' names no format libsndfile writes"},
        RefusedCase{"MissingType",
                    {"in.wav", "out.wav", "--type"},
                    "--type needs a format name"},
        // Ogg Opus takes 8, 12, 16, 24 and 48 kHz only.
        RefusedCase{"OpusAt44k",
                    {"in44k.wav", "out.opus"},
                    "Opus only supports sample rates"}),
    [](const auto& info) { return std::string(info.param.name); });

// An option is recognised as unknown wherever it stands, before the files or after them. Too few
// files and too many are told apart: the third name is quoted as unexpected, while none or one
// gives the same message.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedTest,
    ::testing::Values(
        RefusedCase{"UnknownOption",
                    {"in.wav", "out.wav", "--bogus"},
                    "unknown option '--bogus'"},
        RefusedCase{"UnknownShortOption",
                    {"-x", "in.wav", "out.wav"},
                    "unknown option '-x'"},
        RefusedCase{"NoFiles", {}, "expected an input and an output"},
        RefusedCase{"OneFile", {"in.wav"}, "expected an input and an output"},
        RefusedCase{"ThreeFiles",
                    {"in.wav", "out.wav", "more.wav"},
                    "unexpected argument 'more.wav'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Permissions do not stop root: as root, the tool runs as nobody.
TEST(RefusedInput, Unreadable) {
  RunOptions options;
  // If the switch to another user is not possible, root would read the file in spite of its mode
  // and the refusal could not happen, so the test is skipped.
  if (geteuid() == 0 && !runAsNobody(options)) {
    GTEST_SKIP() << "root reads files without permission";
  }
  ScratchDir dir;
  populate(dir);
  // The other user gets full access to the directory, so that the refusal can come from the
  // input's mode and not from the place of the output.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // The mode belongs to the inode, so hardlink.wav loses its permissions as well. This has to
  // follow populate, which still writes the files.
  ASSERT_EQ(chmod((dir / "in.wav").c_str(), 0), 0);
  const auto before = snapshot(dir);
  // The output is a name that does not exist yet; if the tool created it before reading the input,
  // the second snapshot would hold an extra entry.
  expectRefused(runTool({"in.wav", "new.wav"}, dir.path(), options),
                "cannot read 'in.wav': Permission denied");
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
