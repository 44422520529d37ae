// The usable-range rule's cases where the front-ends used to differ, and
// the check points it takes: the rule itself, as the tool and the plugins
// call it (their own tests run it through the tool and across the plugins'
// ranges).
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "design.h"

namespace {

using frontend::FilterKind;
using frontend::Verdict;

struct RuleCase {
  const char* name;
  FilterKind kind;
  double frequency, bandwidth;
  int rate;
  Verdict verdict;
};

std::ostream& operator<<(std::ostream& os, const RuleCase& c) {
  return os << c.name;
}

class RuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTest, GivesTheVerdict) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(frontend::judge(c.kind, c.frequency, c.bandwidth, c.rate),
            c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleTest,
    ::testing::Values(
        // A bandpass right at its centre but off at a band edge (judged at
        // its centre only, it passed).
        RuleCase{"BandpassOffAtAnEdge", FilterKind::Bandpass, 3.7, 0.05, 48000,
                 Verdict::Inaccurate},
        RuleCase{"BandpassWithAnEdgeBelowZero", FilterKind::Bandpass, 10, 30,
                 48000, Verdict::Usable},
        // Wide band-rejects whose edges pass 0 Hz or fs/2 (judged at their
        // mirror images, inside the notch, they were refused).
        RuleCase{"NotchPastTheTop", FilterKind::Bandreject, 23000, 4000, 48000,
                 Verdict::Usable},
        RuleCase{"NotchFromBelowZero", FilterKind::Bandreject, 2.5, 17.5, 48000,
                 Verdict::Usable},
        // The notch's depth: 18.0 dB is refused, 20.8 dB passes.
        RuleCase{"ShallowNotch", FilterKind::Bandreject, 1.75, 17.5, 48000,
                 Verdict::ShallowNotch},
        RuleCase{"MainsNotchNarrow", FilterKind::Bandreject, 50, 0.5, 48000,
                 Verdict::Usable},
        RuleCase{"MainsNotchAt192k", FilterKind::Bandreject, 50, 10, 192000,
                 Verdict::Inaccurate},
        RuleCase{"LowestLowpass", FilterKind::Lowpass, 2.72, 0, 48000,
                 Verdict::Usable},
        RuleCase{"TooLowLowpass", FilterKind::Lowpass, 2.6, 0, 48000,
                 Verdict::Inaccurate},
        RuleCase{"UnstableHighpass", FilterKind::Highpass, 1, 0, 48000,
                 Verdict::Unstable},
        RuleCase{"AtHalfTheRate", FilterKind::Lowpass, 24000, 0, 48000,
                 Verdict::OutOfRange},
        RuleCase{"BandwidthAtHalfTheRate", FilterKind::Bandpass, 1000, 24000,
                 48000, Verdict::OutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckPoints, EdgesOnlyInsideTheBand) {
  double p[3];
  ASSERT_EQ(frontend::checkPoints(FilterKind::Lowpass, 1000, 0, 48000, p), 1);
  EXPECT_EQ(p[0], 1000);
  ASSERT_EQ(frontend::checkPoints(FilterKind::Bandpass, 1000, 200, 48000, p),
            3);
  EXPECT_EQ(p[0], 1000);
  EXPECT_EQ(p[1], 900);
  EXPECT_EQ(p[2], 1100);
  ASSERT_EQ(frontend::checkPoints(FilterKind::Bandreject, 1000, 200, 48000, p),
            2);
  EXPECT_EQ(p[0], 900);
  ASSERT_EQ(frontend::checkPoints(FilterKind::Bandreject, 100, 200, 48000, p),
            1);  // 0 Hz itself is no check point
  EXPECT_EQ(p[0], 200);
  ASSERT_EQ(
      frontend::checkPoints(FilterKind::Bandreject, 23000, 4000, 48000, p), 1);
  EXPECT_EQ(p[0], 21000);
}

// The depth is the stored filter's |H| at the centre.
TEST(NotchDepth, IsTheGainAtTheCentre) {
  for (const int rate : {44100, 48000, 96000}) {
    DSP_Init(rate);
    CBWState s;
    frontend::designStored(s, FilterKind::Bandreject, 50.0f, 10.0f);
    const frontend::Coefficients c = frontend::storedCoefficients(s);
    EXPECT_DOUBLE_EQ(frontend::notchDepthDb(c, 50.0, rate),
                     -20.0 * std::log10(frontend::gainAt(c, 50.0, rate)));
    EXPECT_GT(frontend::notchDepthDb(c, 50.0, rate), 20.0);
    EXPECT_LT(frontend::notchDepthDb(c, 50.0, rate), 60.0);
  }
}

}  // namespace
