// The controls' ranges are usable at every rate, by the rule of
// tools/frontend/design.h that blockdsp-filter refuses designs by: the
// design the library stores in float coefficients is stable, its gain at
// the cutoff (lowpass, highpass), at the centre and the band edges
// (bandpass) or at the band edges (band-reject) is within 0.5 dB of the
// same design in double precision, a band edge being centre -+ bandwidth / 2
// where it lies inside (0, rate/2), and a band-reject's notch is at least
// 20 dB deep. The rule holds at the bounds and across the range at every
// rate, and fails somewhere just below the lower bounds (so they are not
// needlessly high).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blockdsp.h"
#include "design.h"
#include "filter_catalogue.h"
#include "rate_design.h"

namespace {

using plugins::Response;

// Empty when the rule holds for the design as the plugins make it, else
// what broke it.
std::string ruleBroken(Response response, float f, float bw, int rate) {
  CBWState s{};
  plugins::designAtRate(s, response, rate, f, bw);
  switch (frontend::judgeStored(response, f, bw, rate,
                                frontend::storedCoefficients(s))) {
    case frontend::Verdict::Usable:
      return "";
    case frontend::Verdict::OutOfRange:
      return "out of range";
    case frontend::Verdict::Unstable:
      return "unstable";
    case frontend::Verdict::Inaccurate:
      return "gain off by more than 0.5 dB";
    case frontend::Verdict::ShallowNotch:
      return "notch only " +
             std::to_string(frontend::notchDepthDb(
                 frontend::storedCoefficients(s), f, rate)) +
             " dB deep";
  }
  return "?";
}

bool isBand(const plugins::FilterKind& kind) { return kind.controlCount == 2; }

// `steps` + 1 values from lo to hi, evenly spaced on a log scale.
std::vector<double> logSpaced(double lo, double hi, int steps) {
  std::vector<double> v;
  for (int i = 0; i <= steps; ++i) {
    v.push_back(lo * std::pow(hi / lo, double(i) / steps));
  }
  return v;
}

constexpr int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};

TEST(PluginUsableRange, TheRuleHoldsAcrossTheRangeAtEveryRate) {
  for (const plugins::FilterKind& kind : plugins::kFilters) {
    if (kind.channels != 1) continue;  // stereo shares the controls
    for (int rate : kRates) {
      const plugins::HzRange f = plugins::rangeAtRate(kind.controls[0], rate);
      const std::vector<double> fs = logSpaced(f.minimum, f.maximum, 40);
      std::vector<double> bws = {0.0};
      if (isBand(kind)) {
        const plugins::HzRange b = plugins::rangeAtRate(kind.controls[1], rate);
        bws = logSpaced(b.minimum, b.maximum, 30);
      }
      int broken = 0;
      for (double frequency : fs) {
        for (double bandwidth : bws) {
          // The bounds themselves, exactly as the plugin clamps to them.
          const float fv = plugins::clampToRange(float(frequency), f);
          const float bv =
              isBand(kind) ? plugins::clampToRange(
                                 float(bandwidth),
                                 plugins::rangeAtRate(kind.controls[1], rate))
                           : 0.0f;
          const std::string why = ruleBroken(kind.response, fv, bv, rate);
          if (!why.empty() && ++broken <= 3) {
            ADD_FAILURE() << kind.label << " at " << rate << " Hz, " << fv
                          << " Hz / " << bv << " Hz: " << why;
          }
        }
      }
      EXPECT_EQ(broken, 0) << kind.label << " at " << rate << " Hz";
    }
  }
}

TEST(PluginUsableRange, TheRuleFailsJustBelowTheLowerBounds) {
  const int rate = 48000;
  for (const plugins::FilterKind& kind : plugins::kFilters) {
    if (kind.channels != 1) continue;
    const double fMin = kind.controls[0].minimumFraction * rate;
    // Below the frequency bound with the narrowest allowed band, or below
    // the bandwidth bound anywhere near the lowest frequencies.
    bool failed = false;
    for (double frequency : logSpaced(fMin / 2, fMin, 60)) {
      if (!isBand(kind)) {
        failed =
            failed ||
            !ruleBroken(kind.response, float(frequency), 0.0f, rate).empty();
        continue;
      }
      const double bMin = kind.controls[1].minimumFraction * rate;
      for (double bandwidth : logSpaced(bMin / 2, 4 * bMin, 30)) {
        failed = failed || !ruleBroken(kind.response, float(frequency),
                                       float(bandwidth), rate)
                                .empty();
      }
    }
    EXPECT_TRUE(failed) << kind.label
                        << ": the rule holds all the way to half the bounds";
  }
}

}  // namespace
