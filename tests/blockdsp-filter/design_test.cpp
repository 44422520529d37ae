// Which (rate, frequency, type) designs the tool accepts, against a model of
// the rule written here: the library's float coefficients must be stable
// (|b2| < 1, |b1| < 1 + b2) and their gain within 0.5 dB of the same design
// in double precision, at the cutoff (lowpass, highpass), the centre and the
// band edges (bandpass) or the band edges (band-reject), each edge only where
// it lies inside (0, rate/2); and a band-reject must be at least 20 dB deep
// at its centre (a notch less than 60 dB deep is made, with a warning that
// gives its depth). A refusal names the lowest frequency that works at the
// rate (the highest, above a quarter of it).
#include <blockdsp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Doubles hold every float exactly, so the library's rounded coefficients survive unchanged here.
// Both stored and ideal fill the struct by position, so the field order matters.
struct Biquad {
  double a0, a1, a2, b1, b2;
};

// The random test draws these by number, 0 to 3, so a change here must reach its pickKind range
// too.
enum class Kind { Lowpass, Highpass, Bandpass, Bandreject };

const char* optionOf(Kind kind) {
  switch (kind) {
    case Kind::Lowpass:
      return "--lowpass";
    case Kind::Highpass:
      return "--highpass";
    case Kind::Bandpass:
      return "--bandpass";
    case Kind::Bandreject:
      return "--bandreject";
  }
  return "";
}

bool isBand(Kind kind) {
  return kind == Kind::Bandpass || kind == Kind::Bandreject;
}

// Runs the library's design in this process and returns the floats it stored. DSP_Init must come
// first, because the design functions read the process-wide rate as they compute. For lowpass and
// highpass, bw has no effect.
Biquad stored(Kind kind, double f, double bw, int rate) {
  DSP_Init(rate);
  CBWState s;
  const float ff = static_cast<float>(f);
  const float fb = static_cast<float>(bw);
  if (kind == Kind::Lowpass) DSP_BW_InitLowpass(s, ff);
  if (kind == Kind::Highpass) DSP_BW_InitHighpass(s, ff);
  if (kind == Kind::Bandpass) DSP_BW_InitBandpass(s, ff, fb);
  if (kind == Kind::Bandreject) DSP_BW_InitBandreject(s, ff, fb);
  return {s.a0, s.a1, s.a2, s.b1, s.b2};
}

// The textbook designs, in double precision throughout.
Biquad ideal(Kind kind, double f, double bw, double fs) {
  const double r2 = std::sqrt(2.0);
  if (kind == Kind::Lowpass || kind == Kind::Highpass) {
    const double t = std::tan(kPi * f / fs);
    // One formula serves both types: the highpass is the lowpass with c inverted and the signs of
    // a1 and b1 flipped, which makes its b1 equal to 2(c*c - 1)a.
    const double c = kind == Kind::Lowpass ? 1.0 / t : t;
    const double a = 1.0 / (1.0 + r2 * c + c * c);
    const double sign = kind == Kind::Lowpass ? 1.0 : -1.0;
    return {a, sign * 2.0 * a, a, sign * 2.0 * (1.0 - c * c) * a,
            (1.0 - r2 * c + c * c) * a};
  }
  // Places the centre for both band types; the bandwidth enters only through c.
  const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
  if (kind == Kind::Bandpass) {
    const double c = 1.0 / std::tan(kPi * bw / fs);
    const double a = 1.0 / (1.0 + c);
    return {a, 0.0, -a, -a * d * c, (c - 1.0) * a};
  }
  const double c = std::tan(kPi * bw / fs);
  const double a = 1.0 / (1.0 + c);
  return {a, -a * d, a, -a * d, (1.0 - c) * a};
}

// Gain at f in decibels, from the transfer function on the unit circle. Here z is one sample of
// delay, hence the negative exponent, and the plus signs in the denominator match a recurrence
// that subtracts the b terms. The coefficients are real, so a negative f gives the same gain as
// its positive counterpart.
double magnitudeDb(const Biquad& q, double f, double fs) {
  const std::complex<double> z =
      std::exp(std::complex<double>(0, -2 * kPi * f / fs));
  return 20.0 * std::log10(std::abs((q.a0 + q.a1 * z + q.a2 * z * z) /
                                    (1.0 + q.b1 * z + q.b2 * z * z)));
}

// Whether the model accepts the design given on the command line as `f` and
// `bw` (the decimal strings parsed as doubles, as the tool does).
bool usable(Kind kind, double f, double bw, int rate) {
  const double nyquist = rate / 2.0;
  const float ff = static_cast<float>(f);
  const float fb = static_cast<float>(bw);
  if (!(ff > 0 && ff < nyquist)) return false;
  if (isBand(kind) && !(fb > 0 && fb < nyquist)) return false;
  const Biquad s = stored(kind, f, bw, rate);
  if (!(std::fabs(s.b2) < 1.0 && std::fabs(s.b1) < 1.0 + s.b2)) return false;
  const Biquad x = ideal(kind, f, bw, rate);
  std::vector<double> points;
  if (kind != Kind::Bandreject) points.push_back(f);
  if (isBand(kind)) {
    for (const double edge : {f - bw / 2, f + bw / 2}) {
      if (edge > 0 && edge < nyquist) points.push_back(edge);
    }
  }
  for (const double p : points) {
    const double error = magnitudeDb(s, p, rate) - magnitudeDb(x, p, rate);
    if (!(std::fabs(error) <= 0.5)) return false;
  }
  return kind != Kind::Bandreject || -magnitudeDb(s, f, rate) >= 20.0;
}

// The depth of the stored notch at its centre, in dB.
double notchDepth(double f, double bw, int rate) {
  return -magnitudeDb(stored(Kind::Bandreject, f, bw, rate), f, rate);
}

// Nine significant digits tell any two floats apart but do not preserve every double, so the
// random test parses the text back before asking the model.
std::string text(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

// A scratch directory holding a 64-sample input. The rate reaches the tool only through that file,
// so each rate needs its own object, while repeated runs share the input and the output name.
class DesignRun {
 public:
  explicit DesignRun(int rate) {
    Sound in;
    in.sampleRate = rate;
    in.samples = noise(64, 0.5f, 3);
    writeSound(dir_ / "in.wav", in);
  }
  ToolResult run(Kind kind, const std::string& f, const std::string& bw) {
    std::vector<std::string> args{"in.wav", "out.wav", optionOf(kind), f};
    if (isBand(kind)) args.push_back(bw);
    return runTool(args, dir_.path());
  }

 private:
  ScratchDir dir_;
};

// The frequencies stay as text so that the tool gets them exactly as written; the test parses them
// for the model.
struct DesignCase {
  const char* name;
  int rate;
  Kind kind;
  const char* f;
  const char* bw;
  const char* outcome;  // "" accepted, else a part of the refusal
};

std::ostream& operator<<(std::ostream& os, const DesignCase& c) {
  return os << c.name;
}

const char kUnstable[] = "make it unstable";
const char kInaccurate[] = "more than 0.5 dB off the intended response";
const char kNarrow[] = "is too narrow at this rate";
const char kShallow[] = "deep at its centre (at least 20 dB is needed)";

class DesignTest : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignTest, AcceptsExactlyTheUsableDesigns) {
  const DesignCase& c = GetParam();
  const double f = std::strtod(c.f, nullptr);
  const double bw = std::strtod(c.bw, nullptr);
  const bool accepted = *c.outcome == '\0';
  ASSERT_EQ(usable(c.kind, f, bw, c.rate), accepted) << "the model disagrees";
  DesignRun run(c.rate);
  const ToolResult result = run.run(c.kind, c.f, c.bw);
  if (accepted) {
    EXPECT_EQ(result.status, 0) << result.err;
    if (c.kind == Kind::Bandreject && notchDepth(f, bw, c.rate) < 60.0) {
      char figure[64];
      std::snprintf(figure, sizeof figure, "is a notch only %.1f dB deep",
                    notchDepth(f, bw, c.rate));
      EXPECT_NE(result.err.find(figure), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
    return;
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(c.outcome), std::string::npos) << result.err;
  const std::string what = isBand(c.kind) ? "centre" : "cutoff";
  const bool high = f > c.rate / 4.0;
  const std::string lead =
      std::string("the ") + (high ? "highest " : "lowest ") + what +
      " that works at this rate" +
      (isBand(c.kind) ? " with this bandwidth" : "") + " is ";
  const std::string::size_type at = result.err.find(lead);
  if (std::string(c.outcome) == kNarrow) {
    EXPECT_EQ(at, std::string::npos) << result.err;
    for (double g = 0.001; g < c.rate / 4.0; g *= std::exp2(1.0 / 8)) {
      ASSERT_FALSE(usable(c.kind, g, bw, c.rate)) << g;
    }
    return;
  }
  ASSERT_NE(at, std::string::npos) << result.err;
  const double limit =
      std::strtod(result.err.c_str() + at + lead.size(), nullptr);
  // The frequency named works, and so does the tool with it...
  EXPECT_TRUE(usable(c.kind, limit, bw, c.rate)) << limit;
  EXPECT_EQ(run.run(c.kind, text(limit), c.bw).status, 0) << limit;
  // ...and the grid point (1/96 octave from 0.001 Hz) beyond it does not.
  const double step = std::round(96.0 * std::log2(limit / 0.001));
  const double beyond = 0.001 * std::exp2((step + (high ? 1 : -1)) / 96.0);
  EXPECT_TRUE(!usable(c.kind, beyond, bw, c.rate) || beyond >= c.rate / 2.0)
      << beyond;
}

INSTANTIATE_TEST_SUITE_P(
    Designs, DesignTest,
    ::testing::Values(
        DesignCase{"Highpass1At96k", 96000, Kind::Highpass, "1", "", kUnstable},
        DesignCase{"Highpass1At48k", 48000, Kind::Highpass, "1", "", kUnstable},
        DesignCase{"Highpass2At96k", 96000, Kind::Highpass, "2", "", kUnstable},
        DesignCase{"Highpass5At192k", 192000, Kind::Highpass, "5", "",
                   kUnstable},
        DesignCase{"Highpass10At384k", 384000, Kind::Highpass, "10", "",
                   kUnstable},
        DesignCase{"Highpass2At48k", 48000, Kind::Highpass, "2", "",
                   kInaccurate},
        DesignCase{"Lowpass05At48k", 48000, Kind::Lowpass, "0.5", "",
                   kUnstable},
        DesignCase{"Highpass80At48k", 48000, Kind::Highpass, "80", "", ""},
        DesignCase{"Lowpass3At48k", 48000, Kind::Lowpass, "3", "", ""},
        DesignCase{"Highpass20At44k", 44100, Kind::Highpass, "20", "", ""},
        DesignCase{"LowpassNearNyquist", 44100, Kind::Lowpass, "22049", "",
                   kUnstable},
        DesignCase{"MainsNotchAt48k", 48000, Kind::Bandreject, "50", "10", ""},
        DesignCase{"MainsNotchAt192k", 192000, Kind::Bandreject, "50", "10",
                   kInaccurate},
        DesignCase{"NarrowBandpass", 48000, Kind::Bandpass, "1000", "20", ""},
        DesignCase{"NarrowBandAtLowCentre", 48000, Kind::Bandpass, "100",
                   "0.05", kInaccurate},
        DesignCase{"BandpassAt1HzAt192k", 192000, Kind::Bandpass, "1", "1",
                   kInaccurate},
        DesignCase{"BandrejectAt1Hz", 44100, Kind::Bandreject, "1", "1",
                   kUnstable},
        DesignCase{"HopelessBandwidth", 48000, Kind::Bandpass, "100", "0.0001",
                   kNarrow},
        // The notch's depth at its centre: 20.8 dB passes, 20 dB is the
        // floor, a deep one passes without a warning.
        DesignCase{"ShallowMainsNotch", 48000, Kind::Bandreject, "50", "0.5",
                   ""},
        DesignCase{"TooShallowNotch", 48000, Kind::Bandreject, "1.75", "17.5",
                   kShallow},
        DesignCase{"DeepNotch", 48000, Kind::Bandreject, "1000", "100", ""},
        // Band edges beyond 0 Hz or half the rate are not judged; one
        // inside always is.
        DesignCase{"NotchFromBelowZero", 48000, Kind::Bandreject, "2.5", "17.5",
                   ""},
        DesignCase{"NotchPastTheTop", 48000, Kind::Bandreject, "23000", "4000",
                   ""},
        // A bandpass right at its centre but off at an edge.
        DesignCase{"BandpassOffAtAnEdge", 48000, Kind::Bandpass, "3.7", "0.05",
                   kInaccurate}),
    [](const auto& info) { return std::string(info.param.name); });

// Random designs, most of them near the low end where the floats give out:
// the tool accepts a design exactly when the model does.
TEST(Designs, RandomDesignsAgreeWithTheModel) {
  const int rates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may draw differently in another.
  std::mt19937 generator(20240601);
  // Both ranges are inclusive and must match the seven rates and the four kinds.
  std::uniform_int_distribution<int> pickRate(0, 6);
  std::uniform_int_distribution<int> pickKind(0, 3);
  std::uniform_real_distribution<double> octaves(-3.0, 9.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int accepted = 0;
  int refused = 0;
  // Every fourth design, 12 of the 48, is drawn evenly up to 0.55 of the rate, so some can land
  // past half the rate, where the range test alone refuses them.
  for (int i = 0; i < 48; ++i) {
    const int rate = rates[pickRate(generator)];
    const Kind kind = static_cast<Kind>(pickKind(generator));
    // Either a low frequency (0.125 Hz to 512 Hz) or anywhere up to past
    // half the rate.
    const double f = i % 4 == 3 ? unit(generator) * rate * 0.55
                                : std::exp2(octaves(generator));
    // Between 1/32 Hz and 128 Hz; drawn for every kind, though only the band types use it.
    const double bw = std::exp2(octaves(generator) - 2.0);
    const std::string fText = text(f);
    const std::string bwText = text(bw);
    // The model gets the values parsed from the same text as the tool, so a design near the limit
    // cannot be judged differently because of digits lost in printing.
    const bool expected = usable(kind, std::strtod(fText.c_str(), nullptr),
                                 std::strtod(bwText.c_str(), nullptr), rate);
    DesignRun run(rate);
    const ToolResult result = run.run(kind, fText, bwText);
    EXPECT_EQ(result.status, expected ? 0 : 1)
        << optionOf(kind) << " " << fText << " " << bwText << " at " << rate
        << ": " << result.err;
    (expected ? accepted : refused) += 1;
  }
  // Both outcomes were drawn.
  EXPECT_GT(accepted, 5);
  // Without these counts, a tool and model that both accepted or both refused everything would
  // pass.
  EXPECT_GT(refused, 5);
}

}  // namespace
