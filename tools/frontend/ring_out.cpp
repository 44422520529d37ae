#include "ring_out.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace frontend {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool stable(double b1, double b2) {
  return std::fabs(b2) < 1.0 && std::fabs(b1) < 1.0 + b2;
}

}  // namespace

double ringBound(double b1, double b2, double y0, double ym1) {
  if (y0 == 0.0 && ym1 == 0.0) return 0.0;
  if (!stable(b1, b2)) return kInfinity;
  const double d = 4.0 * b2 - b1 * b1;
  if (d > 0.0) {
    // The numerator's rounding is bounded by a few ulps of its terms.
    const double numerator = b1 * y0 + 2.0 * b2 * ym1;
    const double slack =
        4.0 * kEpsilon * (std::fabs(b1 * y0) + std::fabs(2.0 * b2 * ym1));
    const double t = (std::fabs(numerator) + slack) / std::sqrt(d);
    return std::hypot(y0, t) * (1.0 + 16.0 * kEpsilon);
  }
  // The factored forms keep the differences near the edge of stability
  // exact in double (b1 and b2 are floats).
  const double e = (1.0 + b2 - b1) * (1.0 + b2 + b1);
  const double p = 2.0 * (1.0 + b2) / ((1.0 - b2) * e);
  const double k = b1 * b2 / (1.0 + b2);  // q / p
  const double detOverP = (1.0 + b2 * b2) / (1.0 - b2 * b2);
  const double u = std::fabs(y0 + k * ym1) +
                   4.0 * kEpsilon * (std::fabs(y0) + std::fabs(k * ym1));
  const double v = p * u * u + detOverP * ym1 * ym1;
  const double r = b2 * b2 * p + 1.0;
  const double inverse00 = r / (p * detOverP);
  return std::sqrt(v * inverse00) * (1.0 + 64.0 * kEpsilon);
}

double ringDecay(double b1, double b2) {
  if (!stable(b1, b2)) return 1.0;
  if (4.0 * b2 - b1 * b1 > 0.0) return std::sqrt(b2);
  const double e = (1.0 + b2 - b1) * (1.0 + b2 + b1);
  const double p = 2.0 * (1.0 + b2) / ((1.0 - b2) * e);
  const double q = b1 * b2 * p / (1.0 + b2);
  const double r = b2 * b2 * p + 1.0;
  const double largest =
      (p + r) / 2.0 + std::sqrt((p - r) * (p - r) / 4.0 + q * q);
  if (!(std::isfinite(largest) && largest >= 1.0)) return 1.0;
  return std::sqrt(1.0 - 1.0 / largest);
}

long long framesUntil(double b1, double b2, double y1, double y2,
                      double floor) {
  if (y1 == 0.0 && y2 == 0.0) return 0;
  struct Falling {
    double bound, rho;
  };
  Falling bounds[2] = {{ringBound(b1, b2, y1, y2), ringDecay(b1, b2)},
                       {kInfinity, 1.0}};
  const double d = b1 * b1 - 4.0 * b2;
  if (d >= 0.0 && stable(b1, b2)) {
    const double root = std::sqrt(d);
    const double p1 = (-b1 + root) / 2.0;
    const double p2 = (-b1 - root) / 2.0;
    if (p1 != p2) {
      const double c1 = p1 * (y1 - p2 * y2) / (p1 - p2);
      const double c2 = p2 * (p1 * y2 - y1) / (p1 - p2);
      bounds[1] = {std::fabs(c1) + std::fabs(c2),
                   std::max(std::fabs(p1), std::fabs(p2))};
    }
  }
  long long fewest = -1;
  for (const Falling& f : bounds) {
    if (f.bound < floor) return 0;
    if (std::isfinite(f.bound) && f.rho > 0.0 && f.rho < 1.0) {
      const long long n = static_cast<long long>(std::floor(
                              std::log(floor / f.bound) / std::log(f.rho))) +
                          1;
      if (fewest < 0 || n < fewest) fewest = n;
    }
  }
  return fewest;
}

double impulseSum(const Coefficients& c) {
  if (!stable(c.b1, c.b2)) return kInfinity;
  // h[0], h[1], h[2] take the feed-forward terms; from h[3] on the
  // recurrence alone.
  const double h0 = c.a0;
  const double h1 = c.a1 - c.b1 * h0;
  const double h2 = c.a2 - c.b1 * h1 - c.b2 * h0;
  double sum = std::fabs(h0) + std::fabs(h1) + std::fabs(h2);
  double y0 = h2;
  double ym1 = h1;
  const double decay = ringDecay(c.b1, c.b2);
  // What is left after (y0, ym1): every later |h| is below ringBound's
  // bound, which shrinks by `decay` a frame.
  const auto rest = [&] {
    return ringBound(c.b1, c.b2, y0, ym1) * decay / (1.0 - decay);
  };
  constexpr long kTerms = 1L << 22;
  for (long n = 3; n < kTerms; ++n) {
    const double y = -c.b1 * y0 - c.b2 * ym1;
    sum += std::fabs(y);
    ym1 = y0;
    y0 = y;
    if ((n & 1023) == 0 && rest() <= 1e-9 * sum) break;
  }
  // The rest, and a margin for the rounding of the sum itself.
  return (sum + rest()) * (1.0 + 1e-6);
}

double outputBound(const CBWState& state, int channel, double impulseSumOf,
                   double inputBound) {
  const CBWState::Channel& h = state.hist[channel];
  const double b1 = state.b1;
  const double b2 = state.b2;
  if (inputBound == 0.0 && h.x1 == 0.0f && h.x2 == 0.0f) {
    return ringBound(b1, b2, h.y1, h.y2);
  }
  // The next two outputs of the history alone, then the recurrence.
  const double y0 =
      double(state.a1) * h.x1 + double(state.a2) * h.x2 - b1 * h.y1 - b2 * h.y2;
  const double y1 = double(state.a2) * h.x1 - b1 * y0 - b2 * h.y1;
  const double history =
      std::max(std::fabs(y0), ringBound(b1, b2, y1, y0)) * (1.0 + 1e-12);
  if (inputBound == 0.0) return history;
  return history + impulseSumOf * inputBound;
}

bool allZero(const float* samples, unsigned long n) {
  // The bits below the sign: 0 for +0.0 and -0.0 only. Branch-free, so that
  // the loop vectorises.
  std::uint32_t any = 0;
  for (unsigned long i = 0; i < n; ++i) {
    std::uint32_t word;
    std::memcpy(&word, &samples[i], sizeof word);
    any |= word & 0x7FFFFFFFu;
  }
  return any == 0;
}

void runCall(CBWState& state, float* buffer, unsigned long frames, int channels,
             int mode) {
  const bool ran = channels == 2
                       ? DSP_BW_WorkStereo(state, buffer, frames, mode)
                       : DSP_BW_Work(state, buffer, frames, mode);
  if (!ran) DSP_Zero(buffer, frames * static_cast<unsigned long>(channels));
}

unsigned long SilenceGate::inputFrames(const CBWState& state, int channels,
                                       const float* input,
                                       unsigned long frames) {
  if (!allZero(input, frames * static_cast<unsigned long>(channels))) {
    count_ = -1;
    return frames;
  }
  if (count_ < 0) {
    long long longest = 0;
    for (int c = 0; c < channels && longest >= 0; ++c) {
      const CBWState::Channel& h = state.hist[c];
      if (h.x1 != 0.0f || h.x2 != 0.0f) {
        longest = -1;
        break;
      }
      const long long n = framesUntil(state.b1, state.b2, h.y1, h.y2, floor_);
      longest = n < 0 ? -1 : std::max(longest, n);
    }
    if (longest < 0) return frames;  // measured again at the next call
    count_ = longest;
  }
  if (count_ == 0) return 0;
  // The whole call with input: a call that starts silent after a full call
  // with input lets the tail rule clear the history at its end.
  count_ -= std::min(count_, static_cast<long long>(frames));
  return frames;
}

void runGated(SilenceGate& gate, CBWState& state, float* buffer,
              unsigned long frames, int channels) {
  const unsigned long withInput =
      gate.inputFrames(state, channels, buffer, frames);
  if (withInput > 0) {
    runCall(state, buffer, withInput, channels, DSP_BW_INPUT | DSP_BW_OUTPUT);
  }
  if (withInput < frames) {
    runCall(state, buffer + withInput * static_cast<unsigned long>(channels),
            frames - withInput, channels, DSP_BW_OUTPUT);
  }
}

}  // namespace frontend
