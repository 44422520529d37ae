/*
 * Computes the filter coefficients in double, has the library compute its own as floats, and
 * compares the two to decide whether the stored filter is usable. judge runs the whole path: range
 * check, library rate, library design, then judgeStored, which tests stability, gain at the check
 * points and notch depth in that order. The two range searches call judge along a frequency grid,
 * so they change the library's sample rate as well. Beyond that rate, no state is kept here.
 */
#include "design.h"

#include <cmath>
#include <complex>
#include <initializer_list>

namespace frontend {

namespace {

constexpr double kPi = 3.141592653589793;

bool inside(double f, double fs) { return f > 0.0 && f < fs / 2.0; }

// Visits the 1/96-octave grid from 0.001 Hz up to below half the rate
// while `visit` returns true.
template <typename Visit>
void walkGrid(double sampleRate, Visit visit) {
  // Each point is computed from its step number, so rounding does not build up along the walk;
  // step 96 gives 0.002 Hz, one octave up. The negated comparison also ends the walk for a NaN
  // rate.
  for (int step = 0;; ++step) {
    const double g = 0.001 * std::exp2(step / 96.0);
    if (!(g < sampleRate / 2.0) || !visit(g)) return;
  }
}

}  // namespace

Coefficients storedCoefficients(const CBWState& state) {
  return {state.a0, state.a1, state.a2, state.b1, state.b2};
}

Coefficients exactDesign(FilterKind kind, double f, double bw, double fs) {
  const double root2 = std::sqrt(2.0);
  switch (kind) {
    case FilterKind::Lowpass: {
      // At f = fs/4, c is 1 and a is about 0.2929, giving b1 = 0 and b2 = 0.1716. The gain at 0 Hz
      // is then 4a / (1 + b1 + b2) = 1.1716 / 1.1716 = 1.
      const double c = 1.0 / std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, 2.0 * a, a, 2.0 * (1.0 - c * c) * a,
              (1.0 - root2 * c + c * c) * a};
    }
    case FilterKind::Highpass: {
      const double c = std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + root2 * c + c * c);
      return {a, -2.0 * a, a, 2.0 * (c * c - 1.0) * a,
              (1.0 - root2 * c + c * c) * a};
    }
    case FilterKind::Bandpass: {
      // c depends only on the bandwidth and d only on the centre, so b2 sets the width alone. With
      // a1 = 0 and a2 = -a0 the zeros sit at 0 Hz and fs/2.
      const double c = 1.0 / std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, 0.0, -a, -a * d * c, (c - 1.0) * a};
    }
    case FilterKind::Bandreject: {
      // Here c is the tangent, not its reciprocal as in the bandpass. Equal a0 and a2 put both
      // zeros on the unit circle, at the centre frequency.
      const double c = std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      return {a, -a * d, a, -a * d, (1.0 - c) * a};
    }
  }
  return {1.0, 0.0, 0.0, 0.0, 0.0};
}

void designStored(CBWState& state, FilterKind kind, float frequency,
                  float bandwidth) {
  switch (kind) {
    case FilterKind::Lowpass:
      DSP_BW_InitLowpass(state, frequency);
      break;
    case FilterKind::Highpass:
      DSP_BW_InitHighpass(state, frequency);
      break;
    case FilterKind::Bandpass:
      DSP_BW_InitBandpass(state, frequency, bandwidth);
      break;
    case FilterKind::Bandreject:
      DSP_BW_InitBandreject(state, frequency, bandwidth);
      break;
  }
}

bool isStable(const Coefficients& c) {
  // With b2 = 0.98, b1 = -1.97 passes, but -1.98 fails because a pole has reached z = 1. NaN
  // coefficients fail too.
  return std::fabs(c.b2) < 1.0 && std::fabs(c.b1) < 1.0 + c.b2;
}

double gainAt(const Coefficients& c, double frequency, double sampleRate) {
  const std::complex<double> z1 =
      std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((c.a0 + c.a1 * z1 + c.a2 * z2) /
                  (1.0 + c.b1 * z1 + c.b2 * z2));
}

double notchDepthDb(const Coefficients& stored, double centre,
                    double sampleRate) {
  return -20.0 * std::log10(gainAt(stored, centre, sampleRate));
}

bool inRange(FilterKind kind, double frequency, double bandwidth,
             double sampleRate) {
  // The library is given floats: judge those.
  const double f = static_cast<float>(frequency);
  const double bw = static_cast<float>(bandwidth);
  // Narrowing can move a value onto a limit: 23999.9999 Hz at a rate of 48000 becomes 24000 as a
  // float and is refused.
  return std::isfinite(sampleRate) && sampleRate > 0.0 &&
         inside(f, sampleRate) && (!isBand(kind) || inside(bw, sampleRate));
}

int checkPoints(FilterKind kind, double frequency, double bandwidth,
                double sampleRate, double points[3]) {
  int count = 0;
  // The exact band-reject has zero gain at its centre, so an error in dB would mean nothing there.
  if (kind != FilterKind::Bandreject) points[count++] = frequency;
  if (isBand(kind)) {
    for (const double edge :
         {frequency - bandwidth / 2.0, frequency + bandwidth / 2.0}) {
      // A bandpass at 100 Hz with a bandwidth of 300 Hz drops the edge at -50 Hz and returns two
      // points, 100 and 250.
      if (inside(edge, sampleRate)) points[count++] = edge;
    }
  }
  return count;
}

Verdict judgeStored(FilterKind kind, double frequency, double bandwidth,
                    double sampleRate, const Coefficients& stored,
                    double toleranceDb) {
  if (!inRange(kind, frequency, bandwidth, sampleRate)) {
    return Verdict::OutOfRange;
  }
  // This must precede the gain checks: gainAt can return an ordinary number for an unstable
  // filter.
  if (!isStable(stored)) return Verdict::Unstable;
  const Coefficients exact =
      exactDesign(kind, frequency, bandwidth, sampleRate);
  double points[3];
  const int count = checkPoints(kind, frequency, bandwidth, sampleRate, points);
  for (int i = 0; i < count; ++i) {
    // A gain that is zero or not finite in either design fails.
    const double error =
        20.0 * std::log10(gainAt(stored, points[i], sampleRate) /
                          gainAt(exact, points[i], sampleRate));
    if (!(std::fabs(error) <= toleranceDb)) return Verdict::Inaccurate;
  }
  if (kind == FilterKind::Bandreject &&
      !(notchDepthDb(stored, frequency, sampleRate) >= kNotchFloorDb)) {
    return Verdict::ShallowNotch;
  }
  return Verdict::Usable;
}

Verdict judge(FilterKind kind, double frequency, double bandwidth,
              int sampleRate, double toleranceDb) {
  if (!inRange(kind, frequency, bandwidth, sampleRate)) {
    return Verdict::OutOfRange;
  }
  // The rate has to be set before the design, which is made at the library's current rate.
  DSP_Init(sampleRate);
  CBWState state;
  designStored(state, kind, static_cast<float>(frequency),
               static_cast<float>(bandwidth));
  return judgeStored(kind, frequency, bandwidth, sampleRate,
                     storedCoefficients(state), toleranceDb);
}

double lowestUsableFrequency(FilterKind kind, double bandwidth,
                             int sampleRate) {
  const double quarter = sampleRate / 4.0;
  double lowest = -1.0;
  walkGrid(sampleRate, [&](double g) {
    const bool usable =
        judge(kind, g, bandwidth, sampleRate) == Verdict::Usable;
    if (usable && lowest < 0.0) lowest = g;
    // Any failure up to fs/4 discards the candidate, so an isolated usable point lower down is
    // never reported.
    if (!usable && g <= quarter) lowest = -1.0;
    return !(g > quarter && lowest >= 0.0);
  });
  return lowest;
}

double highestUsableFrequency(FilterKind kind, double bandwidth,
                              int sampleRate) {
  const double quarter = sampleRate / 4.0;
  double highest = -1.0;
  walkGrid(sampleRate, [&](double g) {
    // Points below fs/4 are passed over without being judged. From there on the first failure ends
    // the walk, and highest keeps the last point that passed, or -1 if none did.
    if (g < quarter) return true;
    if (judge(kind, g, bandwidth, sampleRate) != Verdict::Usable) return false;
    highest = g;
    return true;
  });
  return highest;
}

}  // namespace frontend
