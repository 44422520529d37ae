// The response of designed filters, measured by running them over long
// sinusoids (and a constant, and the alternating Nyquist signal) in blocks
// of 256 frames: unity where a filter passes, -3 dB at the cutoff, zero at a
// band-reject's centre, and the Butterworth magnitude in between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blockdsp.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr unsigned long kBlock = 256;
constexpr std::size_t kSettle = 12000;  // frames left out of the fit
constexpr std::size_t kMeasure = 8192;  // frames fitted
constexpr double kTolerance = 1e-3;

// Runs the filter (reset first) over `input`, block by block, in place.
void runFilter(CBWState& s, std::vector<float>& signal) {
  DSP_BW_Reset(s);
  s.tailFrames = 0;
  for (std::size_t i = 0; i < signal.size(); i += kBlock) {
    const unsigned long n = static_cast<unsigned long>(
        std::min<std::size_t>(kBlock, signal.size() - i));
    ASSERT_TRUE(DSP_BW_Work(s, signal.data() + i, n, 3));
  }
}

// The gain at frequency f: the amplitude of the settled output, fitted by
// least squares as a*sin + b*cos of the input's phase. At 0 Hz the input is
// a constant, at fs / 2 the alternating +1, -1.
double measuredGain(CBWState s, double f, double fs) {
  const std::size_t total = kSettle + kMeasure;
  const double w = 2.0 * kPi * f / fs;
  std::vector<float> signal(total);
  for (std::size_t n = 0; n < total; ++n) {
    if (f == 0.0) {
      signal[n] = 1.0f;
    } else if (f == fs / 2.0) {
      signal[n] = n % 2 ? -1.0f : 1.0f;
    } else {
      signal[n] = static_cast<float>(std::sin(w * static_cast<double>(n)));
    }
  }
  runFilter(s, signal);
  if (f == 0.0 || f == fs / 2.0) {
    double sum = 0.0;
    for (std::size_t n = kSettle; n < total; ++n) {
      sum += signal[n] * (f == 0.0 || n % 2 == 0 ? 1.0 : -1.0);
    }
    return std::fabs(sum / kMeasure);
  }
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (std::size_t n = kSettle; n < total; ++n) {
    const double sn = std::sin(w * static_cast<double>(n));
    const double cn = std::cos(w * static_cast<double>(n));
    ss += sn * sn;
    sc += sn * cn;
    cc += cn * cn;
    ys += signal[n] * sn;
    yc += signal[n] * cn;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;
  const double b = (yc * ss - ys * sc) / det;
  return std::hypot(a, b);
}

// The second-order Butterworth magnitude after the bilinear transform.
double butterworthLowpass(double f, double cutoff, double fs) {
  const double r = std::tan(kPi * f / fs) / std::tan(kPi * cutoff / fs);
  return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

double butterworthHighpass(double f, double cutoff, double fs) {
  const double r = std::tan(kPi * cutoff / fs) / std::tan(kPi * f / fs);
  return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

const int kRates[] = {44100, 48000, 96000};
const double kFractions[] = {0.01, 0.03, 0.125, 0.25, 0.37, 0.45};

std::string where(int rate, double f) {
  return "rate " + std::to_string(rate) + " Hz, frequency " +
         std::to_string(f) + " Hz";
}

// Lowpass and highpass: unity where the filter passes (0 Hz, fs / 2),
// -3 dB at the cutoff and the Butterworth magnitude around it.
struct LowHighCase {
  const char* name;
  void (*design)(CBWState&, float);
  double (*butterworth)(double f, double cutoff, double fs);
  double unityFraction;  // where the gain is 1, times fs: 0 or 0.5
};

const LowHighCase kLowHighCases[] = {
    {"lowpass", DSP_BW_InitLowpass, butterworthLowpass, 0.0},
    {"highpass", DSP_BW_InitHighpass, butterworthHighpass, 0.5},
};

TEST(FrequencyResponse, LowpassAndHighpass) {
  for (const LowHighCase& c : kLowHighCases) {
    for (int rate : kRates) {
      const double fs = rate;
      DSP_Init(rate);
      for (double fraction : kFractions) {
        const double cutoff = fraction * fs;
        SCOPED_TRACE(std::string(c.name) + ", " + where(rate, cutoff));
        CBWState s;
        c.design(s, static_cast<float>(cutoff));
        const double unity = c.unityFraction * fs;
        EXPECT_NEAR(measuredGain(s, unity, fs), 1.0, kTolerance)
            << "at " << unity << " Hz";
        EXPECT_NEAR(measuredGain(s, cutoff, fs), std::sqrt(0.5), kTolerance);
        for (double k : {0.5, 0.8, 1.25, 2.0}) {
          const double f = k * cutoff;
          if (f < 0.01 * fs || f > 0.45 * fs) continue;
          EXPECT_NEAR(measuredGain(s, f, fs), c.butterworth(f, cutoff, fs),
                      kTolerance)
              << "at " << f << " Hz";
        }
      }
    }
  }
}

// Bandpass unity and band-reject zero at the centre, for narrow and wide
// bands that stay below fs / 2; at 0 Hz and fs / 2 it is the other way
// round.
TEST(FrequencyResponse, BandpassAndBandreject) {
  for (int rate : kRates) {
    const double fs = rate;
    DSP_Init(rate);
    for (double fraction : kFractions) {
      const double centre = fraction * fs;
      for (double relative : {0.1, 0.3, 1.0}) {
        const double bw = relative * centre;
        if (centre + bw / 2.0 >= 0.5 * fs) continue;
        SCOPED_TRACE(where(rate, centre) + ", bandwidth " + std::to_string(bw));
        CBWState bp, br;
        DSP_BW_InitBandpass(bp, static_cast<float>(centre),
                            static_cast<float>(bw));
        DSP_BW_InitBandreject(br, static_cast<float>(centre),
                              static_cast<float>(bw));
        EXPECT_NEAR(measuredGain(bp, centre, fs), 1.0, kTolerance);
        EXPECT_NEAR(measuredGain(bp, 0.0, fs), 0.0, kTolerance) << "at 0 Hz";
        EXPECT_NEAR(measuredGain(bp, fs / 2.0, fs), 0.0, kTolerance)
            << "at fs / 2";
        EXPECT_NEAR(measuredGain(br, centre, fs), 0.0, kTolerance);
        EXPECT_NEAR(measuredGain(br, 0.0, fs), 1.0, kTolerance) << "at 0 Hz";
        EXPECT_NEAR(measuredGain(br, fs / 2.0, fs), 1.0, kTolerance)
            << "at fs / 2";
      }
    }
  }
}

}  // namespace
