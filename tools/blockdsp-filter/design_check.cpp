/*
 * Decides whether a filter design survives the library's float coefficients, and explains a
 * refusal. judgeDesign gets the stored coefficients from the library, tests their stability, then
 * compares their gain with the same formulas worked in double. The two searches run that judgement
 * over a logarithmic frequency grid, and checkDesigns uses them to suggest a working frequency in
 * the error it throws. Every judgement that reaches the library sets its global sample rate again.
 */
#include "design_check.h"

#include <blockdsp.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "tool_error.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The message in checkDesigns spells this figure out as text, so change both together.
constexpr double kToleranceDb = 0.5;

// y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2, in double.
struct Coefficients {
  double a0, a1, a2, b1, b2;
};

bool isBand(Stage::Kind kind) {
  return kind == Stage::Kind::Bandpass || kind == Stage::Kind::Bandreject;
}

// The coefficients as the library stores them.
Coefficients storedDesign(Stage::Kind kind, float frequency, float bandwidth,
                          double sampleRate) {
  // The design calls take no rate, so it has to be set first.
  DSP_Init(static_cast<int>(sampleRate));
  CBWState state;
  switch (kind) {
    case Stage::Kind::Lowpass:
      DSP_BW_InitLowpass(state, frequency);
      break;
    case Stage::Kind::Highpass:
      DSP_BW_InitHighpass(state, frequency);
      break;
    case Stage::Kind::Bandpass:
      DSP_BW_InitBandpass(state, frequency, bandwidth);
      break;
    case Stage::Kind::Bandreject:
      DSP_BW_InitBandreject(state, frequency, bandwidth);
      break;
    case Stage::Kind::Gain:
      break;
  }
  return {state.a0, state.a1, state.a2, state.b1, state.b2};
}

// The same design formulas with every value kept in double.
Coefficients exactDesign(Stage::Kind kind, double f, double bw, double fs) {
  // Works from the unrounded frequency and bandwidth, so error from narrowing those to float also
  // shows up in the comparison.
  const double root2 = std::sqrt(2.0);
  switch (kind) {
    case Stage::Kind::Lowpass: {
      const double c = 1.0 / std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, 2.0 * a, a, 2.0 * (1.0 - c * c) * a,
              (1.0 - root2 * c + c * c) * a};
    }
    case Stage::Kind::Highpass: {
      const double c = std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, -2.0 * a, a, 2.0 * (c * c - 1.0) * a,
              (1.0 - root2 * c + c * c) * a};
    }
    case Stage::Kind::Bandpass: {
      const double c = 1.0 / std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, 0.0, -a, -a * d * c, (c - 1.0) * a};
    }
    case Stage::Kind::Bandreject: {
      const double c = std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, -a * d, a, -a * d, (1.0 - c) * a};
    }
    case Stage::Kind::Gain:
      break;
  }
  // A pass-through filter, y = x, for a kind that has no design.
  return {1.0, 0.0, 0.0, 0.0, 0.0};
}

bool stable(const Coefficients& c) {
  // Both poles lie inside the unit circle exactly when this holds. At a very low lowpass cutoff b1
  // rounds to -2 and b2 to 1, and 1 < 1 fails. NaN coefficients fail too, since every comparison
  // with NaN is false.
  return std::fabs(c.b2) < 1.0 && std::fabs(c.b1) < 1.0 + c.b2;
}

double gainDb(const Coefficients& c, double f, double fs) {
  // The response is the transfer function evaluated on the unit circle, where z1 is a delay of one
  // sample. For a lowpass at fs/4, z1 = -j, so |h| = 0.5858 / 0.8284 = 0.7071, or -3.01 dB.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
  const std::complex<double> z2 = z1 * z1;
  // The feedback terms are subtracted in the recurrence, so they appear with a plus sign in the
  // denominator.
  const std::complex<double> h =
      (c.a0 + c.a1 * z1 + c.a2 * z2) / (1.0 + c.b1 * z1 + c.b2 * z2);
  return 20.0 * std::log10(std::abs(h));
}

// Both ends are excluded because the tangents in the designs reach 0 or blow up there. NaN gives
// false.
bool inside(double f, double fs) { return f > 0.0 && f < fs / 2.0; }

// Within the tolerance at `f`; a gain that is not finite in either design
// (a zero, or a pole on the circle) is never within it.
bool accurateAt(const Coefficients& stored, const Coefficients& exact, double f,
                double fs) {
  const double error = gainDb(stored, f, fs) - gainDb(exact, f, fs);
  return std::isfinite(error) && std::fabs(error) <= kToleranceDb;
}

// Visits the grid the usable range is told on, 1/96-octave steps from
// 0.001 Hz up to below half the rate, while `visit` returns true.
template <typename Visit>
void walkGrid(double sampleRate, Visit visit) {
  for (int step = 0;; ++step) {
    // Computed from the step number, not by repeated multiplication, so rounding does not build up
    // and both searches see the same points. Step 96 is 0.002 Hz; at 48000 Hz the full walk takes
    // about 2350 steps.
    const double g = 0.001 * std::exp2(step / 96.0);
    // The negated test also ends the walk when the rate is NaN.
    if (!(g < sampleRate / 2.0) || !visit(g)) return;
  }
}

std::string hertz(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g Hz", value);
  return text;
}

}  // namespace

DesignFault judgeDesign(Stage::Kind kind, double frequency, double bandwidth,
                        double sampleRate) {
  // The library is given floats: judge those.
  const float f = static_cast<float>(frequency);
  const float bw = static_cast<float>(bandwidth);
  const double fs = sampleRate;
  const bool band = isBand(kind);
  // Written as a negation so that NaN is refused as well, before the library is asked for a
  // design.
  if (!(std::isfinite(fs) && fs > 0.0) || !inside(f, fs) ||
      (band && !inside(bw, fs))) {
    return DesignFault::OutOfRange;
  }
  const Coefficients stored = storedDesign(kind, f, bw, fs);
  // Must come before the gain test: an unstable filter still yields a finite figure from the
  // formula, but its output never settles to that gain.
  if (!stable(stored)) return DesignFault::Unstable;
  const Coefficients exact = exactDesign(kind, frequency, bandwidth, fs);
  bool accurate = true;
  // At its centre a band-reject filter has a zero, whose gain in dB is minus infinity and cannot
  // be compared, so the edges stand in. Centre 100 with bandwidth 300 is judged at -50 and 250 Hz.
  if (kind == Stage::Kind::Bandreject) {
    // A real filter's gain is even in frequency, so an edge below 0 Hz is
    // judged like its mirror image.
    for (const double edge :
         {frequency - bandwidth / 2.0, frequency + bandwidth / 2.0}) {
      accurate = accurate && accurateAt(stored, exact, edge, fs);
    }
  } else {
    accurate = accurateAt(stored, exact, frequency, fs);
  }
  return accurate ? DesignFault::Usable : DesignFault::Inaccurate;
}

double lowestUsableFrequency(Stage::Kind kind, double bandwidth,
                             double sampleRate) {
  const double quarter = sampleRate / 4.0;
  double lowest = -1.0;
  walkGrid(sampleRate, [&](double g) {
    const bool usable =
        judgeDesign(kind, g, bandwidth, sampleRate) == DesignFault::Usable;
    // Holds the start of the current unbroken run of usable points; a failure up to fs/4 discards
    // the run. If 10 Hz passes, the next point fails and all later ones pass, the answer is the
    // point after the failure.
    if (usable && lowest < 0.0) lowest = g;
    if (!usable && g <= quarter) lowest = -1.0;
    // Past fs/4 a run in hand settles the answer. Without one the walk goes on and takes the first
    // usable point above.
    return !(g > quarter && lowest >= 0.0);
  });
  return lowest;
}

double highestUsableFrequency(Stage::Kind kind, double bandwidth,
                              double sampleRate) {
  const double quarter = sampleRate / 4.0;
  double highest = -1.0;
  walkGrid(sampleRate, [&](double g) {
    // Points below fs/4 are passed over without a design, which spares most of the work.
    if (g < quarter) return true;
    // The first failure ends the walk, so a usable point beyond a gap is not reported. A failure
    // on the first point judged leaves -1.
    if (judgeDesign(kind, g, bandwidth, sampleRate) != DesignFault::Usable) {
      return false;
    }
    highest = g;
    return true;
  });
  return highest;
}

void checkDesigns(const std::vector<Stage>& stages, int sampleRate) {
  for (const Stage& stage : stages) {
    // A gain stage holds no frequency in first, so it must not reach judgeDesign.
    if (stage.kind == Stage::Kind::Gain) continue;
    const bool band = isBand(stage.kind);
    const DesignFault fault =
        judgeDesign(stage.kind, stage.first, stage.second, sampleRate);
    if (fault == DesignFault::Usable) continue;
    const std::string what = band ? "centre" : "cutoff";
    const std::string rate = std::to_string(sampleRate) + " Hz";
    const std::string nyquist = hertz(sampleRate / 2.0);
    if (fault == DesignFault::OutOfRange) {
      // The centre is named first; when it is in range, the bandwidth is not.
      const bool centreInside = inside(static_cast<float>(stage.first),
                                       static_cast<double>(sampleRate));
      const std::string subject = band && centreInside
                                      ? "bandwidth " + hertz(stage.second)
                                      : what + " " + hertz(stage.first);
      throw ToolError(stage.option + ": " + subject + " is not between 0 and " +
                      nyquist + " (half the sample rate)");
    }
    std::string message =
        stage.option + ": " + what + " " + hertz(stage.first) +
        (band ? " with bandwidth " + hertz(stage.second) : std::string()) +
        " is unusable at " + rate + ": " +
        (fault == DesignFault::Unstable
             ? "the library's float coefficients make it unstable"
             : "with the library's float coefficients its gain is more "
               "than 0.5 dB off the intended response");
    // The search covers the half of the range the request lies in: at 48000 Hz a 15000 Hz cutoff
    // looks for the highest usable frequency, a 5 Hz one for the lowest.
    const double limit =
        stage.first > sampleRate / 4.0
            ? highestUsableFrequency(stage.kind, stage.second, sampleRate)
            : lowestUsableFrequency(stage.kind, stage.second, sampleRate);
    if (limit < 0.0) {
      message += "; the bandwidth " + hertz(stage.second) +
                 " is too narrow at this rate";
    } else {
      message += std::string("; the ") +
                 (stage.first > sampleRate / 4.0 ? "highest " : "lowest ") +
                 what + " that works at this rate" +
                 (band ? " with this bandwidth" : "") + " is " + hertz(limit);
    }
    throw ToolError(message);
  }
}
