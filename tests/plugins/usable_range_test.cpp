// The controls' ranges are usable at every rate. The rule: the design the
// library stores in float coefficients is stable (|b2| < 1 and
// |b1| < 1 + b2), and its gain at the cutoff (lowpass, highpass), at the
// centre and the band edges (bandpass) or at the band edges (band-reject)
// is within 0.5 dB of the same design computed here in double precision;
// a band edge is centre -+ bandwidth / 2, where it lies inside (0, rate/2).
// The rule holds at the bounds and across the range at every rate, and
// fails somewhere just below the lower bounds (so they are not needlessly
// high).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "blockdsp.h"
#include "filter_catalogue.h"
#include "rate_design.h"

namespace {

using plugins::Response;

constexpr double kPi = 3.141592653589793;

struct Coefficients {
  double a0, a1, a2, b1, b2;
};

// The design in double precision, from its textbook formulas.
Coefficients doubleDesign(Response response, double f, double bw, double fs) {
  const double root2 = std::sqrt(2.0);
  switch (response) {
    case Response::Lowpass: {
      const double c = 1.0 / std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, 2 * a, a, 2 * (1 - c * c) * a, (1 - root2 * c + c * c) * a};
    }
    case Response::Highpass: {
      const double c = std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, -2 * a, a, 2 * (c * c - 1) * a, (1 - root2 * c + c * c) * a};
    }
    case Response::Bandpass: {
      const double c = 1.0 / std::tan(kPi * bw / fs);
      const double d = 2 * std::cos(2 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, 0.0, -a, -a * d * c, (c - 1) * a};
    }
    case Response::Bandreject: {
      const double c = std::tan(kPi * bw / fs);
      const double d = 2 * std::cos(2 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, -a * d, a, -a * d, (1 - c) * a};
    }
  }
  return {};
}

// The design as the plugins make it, stored in the library's floats.
Coefficients libraryDesign(Response response, float f, float bw, int rate) {
  CBWState s{};
  plugins::designAtRate(s, response, rate, f, bw);
  return {s.a0, s.a1, s.a2, s.b1, s.b2};
}

double gain(const Coefficients& k, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((k.a0 + k.a1 * z1 + k.a2 * z2) /
                  (1.0 + k.b1 * z1 + k.b2 * z2));
}

// Empty when the rule holds, else what broke it.
std::string ruleBroken(Response response, float f, float bw, int rate) {
  const Coefficients stored = libraryDesign(response, f, bw, rate);
  if (!(std::fabs(stored.b2) < 1.0 && std::fabs(stored.b1) < 1.0 + stored.b2)) {
    return "unstable";
  }
  const double fs = rate;
  const Coefficients exact = doubleDesign(response, f, bw, fs);
  double points[3] = {f, f - 0.5 * double(bw), f + 0.5 * double(bw)};
  int count = 3;
  if (response == Response::Lowpass || response == Response::Highpass) {
    count = 1;
  } else if (response == Response::Bandreject) {
    points[0] = points[2];  // the notch centre's gain is 0 in both
    count = 2;
  }
  for (int i = 0; i < count; ++i) {
    const double p = points[i];
    if (!(p > 0.0 && p < fs / 2)) continue;
    const double ratio = gain(stored, p, fs) / gain(exact, p, fs);
    if (!(std::fabs(20.0 * std::log10(ratio)) <= 0.5)) {
      return "gain off by " + std::to_string(20.0 * std::log10(ratio)) +
             " dB at " + std::to_string(p) + " Hz";
    }
  }
  return "";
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
