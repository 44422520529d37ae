// ringBound, impulseSum and outputBound against ring-outs simulated in long
// double: the bound is never below any later output, over chosen worst
// cases (the edges of stability, repeated and nearly repeated poles) and
// random filters and histories.
#include "ring_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "design.h"

namespace {

// The largest |y[n]|, n >= 0, of y[n] = -b1 y[n-1] - b2 y[n-2] from
// y[0] = y0, y[-1] = ym1, followed until it has decayed far below its peak.
long double simulatedPeak(double b1, double b2, double y0, double ym1) {
  long double a = y0;
  long double b = ym1;
  long double peak = std::fabs(a);
  for (long n = 1; n < 4000000; ++n) {
    const long double y =
        -static_cast<long double>(b1) * a - static_cast<long double>(b2) * b;
    b = a;
    a = y;
    peak = std::max(peak, std::fabs(a));
    if (n > 64 && std::fabs(a) + std::fabs(b) < 1e-30L * peak) break;
  }
  return peak;
}

TEST(RingBound, TheRealPoleCounterexampleIsBounded) {
  // max(|y1|, |y2|) = 1 is no bound here: the next output is 1.12.
  const double b1 = -1.12, b2 = 0.13;
  EXPECT_GT(-b1 * 1.0 - b2 * 0.0, std::max(1.0, 0.0));
  const double bound = frontend::ringBound(b1, b2, 1.0, 0.0);
  const long double peak = simulatedPeak(b1, b2, 1.0, 0.0);
  EXPECT_GE(peak, 1.12L);
  EXPECT_GE(bound, peak);
  EXPECT_LT(bound, 4.0);  // and it is a useful bound
}

struct Case {
  const char* name;
  double b1, b2, y0, ym1;
};

// Near the edges of the stability triangle, poles repeated or nearly so on
// either side of the complex/real boundary, and histories that make the
// most of them.
const Case kWorstCases[] = {
    {"repeated pole 0.999", -1.998, 0.998001, 1.0, -1.0},
    {"repeated pole 0.999 rising", -1.998, 0.998001, 1.0, 0.999},
    {"just complex", -1.998, 0.998001 + 1e-12, 1.0, 0.0},
    {"just real", -1.998, 0.998001 - 1e-12, 1.0, 0.0},
    {"b2 near -1", 0.0, -0.9999, 1.0, 1.0},
    {"b1 near 1 + b2", -1.9998, 0.99990001, 0.5, 0.25},
    {"b1 near -(1 + b2)", 1.9998, 0.99990001, 0.5, -0.25},
    {"real poles of both signs", 0.05, -0.9, 1.0, -1.0},
    {"slow real pole", -1.0999, 0.1, 1.0, 1.0},
    {"narrow band", -1.99, 0.999, 0.0, 1.0},
    {"tiny state", -1.9, 0.95, 1e-43, -1e-43},
    {"one pole at zero", -0.5, 0.0, 1.0, 7.0},
};

TEST(RingBound, WorstCasesAreBounded) {
  for (const Case& c : kWorstCases) {
    const double bound = frontend::ringBound(c.b1, c.b2, c.y0, c.ym1);
    const long double peak = simulatedPeak(c.b1, c.b2, c.y0, c.ym1);
    EXPECT_GE(bound, peak) << c.name;
    EXPECT_TRUE(std::isfinite(bound)) << c.name;
  }
}

TEST(RingBound, UnstableAndSilentFilters) {
  EXPECT_EQ(frontend::ringBound(-2.0, 1.0, 1.0, 0.0),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(frontend::ringBound(0.0, -1.0, 1.0, 0.0),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(frontend::ringBound(-1.5, 0.7, 0.0, 0.0), 0.0);
}

// Random stable (b1, b2) as floats, half of them within 1e-3 of an edge of
// the stability triangle, with random histories.
TEST(RingBound, RandomFiltersAndHistoriesAreBounded) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int complexTight = 0;
  int complexCount = 0;
  for (int i = 0; i < 2000; ++i) {
    double b2 = 2.0 * unit(generator) - 1.0;
    double b1 = (2.0 * unit(generator) - 1.0) * (1.0 + b2);
    if (i % 2 == 1) {
      // Pushed towards an edge: b2 -> 1, or |b1| -> 1 + b2.
      const double gap = 1e-3 * unit(generator);
      if (i % 4 == 1) {
        b2 = 1.0 - gap;
      } else {
        b1 = (b1 < 0 ? -1.0 : 1.0) * (1.0 + b2 - gap);
      }
    }
    const float f1 = static_cast<float>(b1);
    const float f2 = static_cast<float>(b2);
    if (!(std::fabs(f2) < 1.0f && std::fabs(f1) < 1.0f + f2)) continue;
    const double y0 = 2.0 * unit(generator) - 1.0;
    const double ym1 = 2.0 * unit(generator) - 1.0;
    const double bound = frontend::ringBound(f1, f2, y0, ym1);
    const long double peak = simulatedPeak(f1, f2, y0, ym1);
    ASSERT_GE(bound, peak) << f1 << " " << f2 << " " << y0 << " " << ym1;
    ASSERT_TRUE(std::isfinite(bound));
    if (double(f1) * f1 < 4.0 * f2 && f2 > 0.99f) {
      // Complex poles near the circle: the bound is the envelope, which
      // the peak comes close to.
      ++complexCount;
      if (peak > 0.9L * bound) ++complexTight;
    }
  }
  EXPECT_GT(complexCount, 50);
  EXPECT_GT(complexTight, complexCount * 9 / 10);
}

// The filter of the stored coefficients c run in long double: the outputs
// the bounds below must cover.
struct LongDoubleBiquad {
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  long double step(const frontend::Coefficients& c, long double x) {
    const long double y = c.a0 * x + c.a1 * x1 + c.a2 * x2 -
                          static_cast<long double>(c.b1) * y1 -
                          static_cast<long double>(c.b2) * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The impulse sum of designs across the kinds, against a long sum.
TEST(ImpulseSum, IsTheSumOfTheImpulseResponse) {
  struct Design {
    frontend::FilterKind kind;
    float f, bw;
    int rate;
  };
  const Design designs[] = {
      {frontend::FilterKind::Lowpass, 1000.0f, 0.0f, 48000},
      {frontend::FilterKind::Highpass, 30.0f, 0.0f, 44100},
      {frontend::FilterKind::Bandpass, 1000.0f, 20.0f, 48000},
      {frontend::FilterKind::Bandpass, 8000.0f, 7000.0f, 48000},
      {frontend::FilterKind::Bandreject, 50.0f, 10.0f, 48000},
      {frontend::FilterKind::Bandreject, 500.0f, 1200.0f, 44100},
  };
  for (const Design& d : designs) {
    DSP_Init(d.rate);
    CBWState s;
    frontend::designStored(s, d.kind, d.f, d.bw);
    const frontend::Coefficients c = frontend::storedCoefficients(s);
    LongDoubleBiquad filter;
    long double sum = 0;
    for (long n = 0; n < 20000000; ++n) {
      sum += std::fabs(filter.step(c, n == 0 ? 1.0L : 0.0L));
      if (n > 100 && std::fabs(filter.y1) + std::fabs(filter.y2) < 1e-25L) {
        break;
      }
    }
    const double bound = frontend::impulseSum(c);
    EXPECT_GE(bound, sum) << d.f;
    EXPECT_LT(bound, sum * (1.0L + 1e-5L)) << d.f;
  }
}

// outputBound with a history that still holds input and an input bounded
// by u: the output of random inputs within u stays below it.
TEST(OutputBound, BoundsTheHistoryAndABoundedInput) {
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> symmetric(-1.0, 1.0);
  DSP_Init(48000);
  for (const frontend::FilterKind kind :
       {frontend::FilterKind::Lowpass, frontend::FilterKind::Bandpass,
        frontend::FilterKind::Bandreject}) {
    CBWState s;
    frontend::designStored(s, kind, 300.0f, 250.0f);
    const frontend::Coefficients c = frontend::storedCoefficients(s);
    const double sum = frontend::impulseSum(c);
    for (int trial = 0; trial < 50; ++trial) {
      CBWState::Channel& h = s.hist[0];
      h.x1 = static_cast<float>(symmetric(generator));
      h.x2 = static_cast<float>(symmetric(generator));
      h.y1 = static_cast<float>(symmetric(generator));
      h.y2 = static_cast<float>(symmetric(generator));
      const double u = trial % 5 == 0 ? 0.0 : 0.5;
      const double bound = frontend::outputBound(s, 0, sum, u);
      LongDoubleBiquad filter{h.x1, h.x2, h.y1, h.y2};
      long double peak = 0;
      for (int n = 0; n < 20000; ++n) {
        // The worst input follows the sign of the impulse response; a
        // random sign pattern with runs gets near it.
        const long double x = u * (symmetric(generator) < 0.3 ? 1 : -1);
        peak = std::max(peak, std::fabs(filter.step(c, x)));
      }
      ASSERT_GE(bound, peak) << static_cast<int>(kind) << " " << trial;
    }
  }
}

}  // namespace
