// The four design functions and DSP_BW_Reset: coefficients bit for bit
// against the model over many rates and frequencies, the exact identities
// of the stored floats, the values at a quarter of the sample rate, and
// which fields each function may write.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>

#include "bit_compare.h"
#include "blockdsp.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

enum class Type { Lowpass, Highpass, Bandpass, Bandreject };

const Type kTypes[] = {Type::Lowpass, Type::Highpass, Type::Bandpass,
                       Type::Bandreject};

const char* typeName(Type t) {
  switch (t) {
    case Type::Lowpass:
      return "lowpass";
    case Type::Highpass:
      return "highpass";
    case Type::Bandpass:
      return "bandpass";
    case Type::Bandreject:
      return "bandreject";
  }
  return "?";
}

// Designs with the library at its current rate.
void design(Type t, CBWState& s, float f, float bw) {
  switch (t) {
    case Type::Lowpass:
      DSP_BW_InitLowpass(s, f);
      break;
    case Type::Highpass:
      DSP_BW_InitHighpass(s, f);
      break;
    case Type::Bandpass:
      DSP_BW_InitBandpass(s, f, bw);
      break;
    case Type::Bandreject:
      DSP_BW_InitBandreject(s, f, bw);
      break;
  }
}

// Designs with the model at its current rate.
void modelDesign(Type t, CBWState& s, float f, float bw) {
  switch (t) {
    case Type::Lowpass:
      model::initLowpass(s, f);
      break;
    case Type::Highpass:
      model::initHighpass(s, f);
      break;
    case Type::Bandpass:
      model::initBandpass(s, f, bw);
      break;
    case Type::Bandreject:
      model::initBandreject(s, f, bw);
      break;
  }
}

void setRate(int rate) {
  DSP_Init(rate);
  model::init(rate);
}

// A record whose history and tail counter hold arbitrary values, so that a
// design or reset writing the wrong fields shows.
CBWState scribbledRecord(std::mt19937& rng) {
  CBWState s;
  float* f = &s.a0;
  for (int i = 0; i < 13; ++i) f[i] = samples::randomSample(rng, 4);
  s.tailFrames = static_cast<int>(rng());
  return s;
}

// A frequency as a fraction of the rate, drawn log-uniformly from 1e-46 to
// 0.5: low enough that a0 of a lowpass and of a bandpass turns subnormal or
// zero, where a coefficient formed from a rounded one (2 * a0 instead of
// 2 * A) shows.
float logUniformFraction(std::mt19937& rng) {
  std::uniform_real_distribution<double> exponent(-46.0, std::log10(0.5));
  return static_cast<float>(std::pow(10.0, exponent(rng)));
}

// Designs whose coefficients show a formula rearranged in a way that is
// equal in exact arithmetic but rounds differently in double: each one
// differs by an ulp in one coefficient, which random draws find about once
// in 10^9 designs.
struct FixedDesign {
  Type type;
  int rate;
  float frequency;
  float bandwidth;
};
const FixedDesign kFixedDesigns[] = {
    // a0 subnormal: a1 must be 2 * A rounded, not 2 * a0.
    {Type::Lowpass, 48000, 4.8e-19f, 0.0f},
    // b2 as (1 - sqrt2 C + C^2) * A, not divided by (1 + sqrt2 C + C^2).
    {Type::Highpass, 44101, 1.05132258f, 0.0f},
    // b1 as (-A * D) * C, not -A * (D * C).
    {Type::Bandpass, 48000, 16454.3027f, 15436.6162f},
};

// Bit for bit against the model, with frequencies inside and outside the
// usable range (the formulas are applied unchanged either way), on records
// whose other fields must survive. A coefficient is a result of arithmetic:
// where several of its operands are NaN (as at a rate of 0 or below), it
// only needs to be a NaN, as any computed result (result_match.h). The rates
// include 0 and a negative rate after positive ones (DSP_Init stores any value,
// and designs then use it), and rates above 2^24 that float cannot hold (the
// rate goes straight to double).
TEST(FilterDesign, MatchesModelBitForBit) {
  const int kRates[] = {1,        7,       8000,          11025,  22050, 44100,
                        0,        44101,   48000,         -48000, 96000, 192000,
                        16777217, 1 << 30, (1 << 30) + 3, INT_MAX};
  std::mt19937 rng(4242);
  for (const FixedDesign& d : kFixedDesigns) {
    SCOPED_TRACE(std::string("fixed ") + typeName(d.type) + " rate " +
                 std::to_string(d.rate) + " f " + describeFloat(d.frequency) +
                 " bw " + describeFloat(d.bandwidth));
    setRate(d.rate);
    CBWState expected = scribbledRecord(rng);
    CBWState actual = expected;
    modelDesign(d.type, expected, d.frequency, d.bandwidth);
    design(d.type, actual, d.frequency, d.bandwidth);
    ASSERT_TRUE(sameState(expected, actual, Match::Arithmetic));
  }
  std::uniform_real_distribution<float> inRange(1e-4f, 0.4999f);
  std::uniform_real_distribution<float> anyRange(-0.7f, 0.7f);
  for (int rate : kRates) {
    setRate(rate);
    // Frequencies scale with the rate; at rate 0 or below, with 48 kHz.
    const float fs = rate > 0 ? static_cast<float>(rate) : 48000.0f;
    for (int i = 0; i < 400; ++i) {
      float f, bw;
      if (i % 5 == 0) {
        f = anyRange(rng) * fs;
        bw = anyRange(rng) * fs;
      } else if (i % 5 == 1) {
        f = logUniformFraction(rng) * fs;
        bw = logUniformFraction(rng) * fs;
      } else {
        f = inRange(rng) * fs;
        bw = inRange(rng) * fs;
      }
      for (Type t : kTypes) {
        SCOPED_TRACE(std::string(typeName(t)) + " rate " +
                     std::to_string(rate) + " f " + describeFloat(f) + " bw " +
                     describeFloat(bw));
        CBWState expected = scribbledRecord(rng);
        CBWState actual = expected;
        modelDesign(t, expected, f, bw);
        design(t, actual, f, bw);
        ASSERT_TRUE(sameState(expected, actual, Match::Arithmetic));
      }
    }
  }
}

// The coefficient words of two records: equal when all five match.
bool sameCoefficients(const CBWState& a, const CBWState& b) {
  return std::memcmp(&a.a0, &b.a0, 5 * sizeof(float)) == 0;
}

// Designs with the library and the model and compares their coefficients;
// the message names the design where they differ.
::testing::AssertionResult designsAgree(Type t, int rate, float f, float bw) {
  CBWState expected{}, actual{};
  modelDesign(t, expected, f, bw);
  design(t, actual, f, bw);
  if (sameCoefficients(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << typeName(t) << " at rate " << rate << ", f " << describeFloat(f)
         << ", bw " << describeFloat(bw) << ": "
         << sameState(expected, actual).message();
}

// Designs whose coefficients, computed in double as specified, lie within
// an ulp or so of a boundary of rounding to float (find_rounding_edges.cpp
// found them among every float frequency at 12 to 48 rates per type). A rewrite
// of a formula that is the same in exact arithmetic moves some result by an ulp
// on a large share of designs, but changes a stored float only where the
// result lies that close to a boundary: here.
struct EdgeDesign {
  Type type;
  int rate;
  float frequency;
  float bandwidth;
};
const EdgeDesign kRoundingEdges[] = {
#include "design_rounding_edges.inc"
};

TEST(FilterDesign, MatchesModelAtRoundingEdges) {
  for (const EdgeDesign& d : kRoundingEdges) {
    setRate(d.rate);
    ASSERT_TRUE(designsAgree(d.type, d.rate, d.frequency, d.bandwidth));
  }
}

float floatFromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Every type at rates with different odd factors (a rate twice another
// gives the same designs at twice the frequencies): a strided share of all
// positive floats below half the rate, every exponent with many mantissas,
// the bandwidth running down while the frequency runs up; and every float
// of a narrow range of ordinary frequencies, 2^17 consecutive floats from
// 1 kHz (with bandwidths from 100 Hz).
TEST(FilterDesign, MatchesModelOverFloatSweeps) {
  constexpr std::uint32_t kStride = 1021;
  constexpr std::uint32_t kRange = 1u << 17;
  const std::uint32_t kilohertz = samples::toBits(1000.0f);
  const std::uint32_t hundred = samples::toBits(100.0f);
  for (int rate : {8000, 44100, 48000, 96001}) {
    setRate(rate);
    const std::uint32_t half = samples::toBits(static_cast<float>(rate) / 2.0f);
    for (Type t : kTypes) {
      for (std::uint32_t b = 1; b < half; b += kStride) {
        const float f = floatFromBits(b);
        const float bw = floatFromBits(half - b);
        ASSERT_TRUE(designsAgree(t, rate, f, bw));
      }
      for (std::uint32_t i = 0; i < kRange; ++i) {
        const float f = floatFromBits(kilohertz + i);
        const float bw = floatFromBits(hundred + i);
        ASSERT_TRUE(designsAgree(t, rate, f, bw));
      }
    }
  }
}

// The stored floats keep these identities exactly, whatever the design.
TEST(FilterDesign, StoredCoefficientIdentities) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> fraction(0.01f, 0.45f);
  for (int rate : {22050, 44100, 48000, 96000}) {
    DSP_Init(rate);
    const float fs = static_cast<float>(rate);
    for (int i = 0; i < 500; ++i) {
      const float f = fraction(rng) * fs;
      const float bw = f * 0.1f + fraction(rng) * (0.5f * fs - f) * 0.5f;
      SCOPED_TRACE("rate " + std::to_string(rate) + " f " + describeFloat(f));
      CBWState lp, hp, bp, br;
      DSP_BW_InitLowpass(lp, f);
      DSP_BW_InitHighpass(hp, f);
      DSP_BW_InitBandpass(bp, f, bw);
      DSP_BW_InitBandreject(br, f, bw);
      ASSERT_EQ(samples::toBits(lp.a2), samples::toBits(lp.a0));
      ASSERT_EQ(lp.a1, 2.0f * lp.a0);
      ASSERT_EQ(samples::toBits(hp.a2), samples::toBits(hp.a0));
      ASSERT_EQ(hp.a0 + hp.a1 + hp.a2, 0.0f);
      ASSERT_EQ(samples::toBits(bp.a1), 0u) << "bandpass a1 must be +0.0";
      ASSERT_EQ(samples::toBits(bp.a2), samples::toBits(-bp.a0));
      ASSERT_EQ(samples::toBits(br.a2), samples::toBits(br.a0));
      ASSERT_EQ(samples::toBits(br.b1), samples::toBits(br.a1));
    }
  }
}

// At fs / 4 the lowpass and highpass prewarping constant is 1, which gives
// closed forms for every coefficient.
TEST(FilterDesign, QuarterSampleRateClosedForms) {
  const double root2 = std::sqrt(2.0);
  const double a0 = 1.0 / (2.0 + root2);
  const double b2 = (2.0 - root2) / (2.0 + root2);
  for (int rate : {8000, 44100, 48000, 96000}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    DSP_Init(rate);
    CBWState lp, hp;
    DSP_BW_InitLowpass(lp, static_cast<float>(rate) / 4.0f);
    DSP_BW_InitHighpass(hp, static_cast<float>(rate) / 4.0f);
    // Within float rounding: half an ulp of the value plus C's own error.
    const auto near = [](double expected, float actual) {
      return std::fabs(actual - expected) <= 2e-7 * std::fabs(expected);
    };
    EXPECT_TRUE(near(a0, lp.a0)) << lp.a0;
    EXPECT_TRUE(near(a0, lp.a2)) << lp.a2;
    EXPECT_TRUE(near(2.0 * a0, lp.a1)) << lp.a1;
    EXPECT_TRUE(near(b2, lp.b2)) << lp.b2;
    EXPECT_LT(std::fabs(lp.b1), 1e-7f);
    EXPECT_TRUE(near(a0, hp.a0)) << hp.a0;
    EXPECT_TRUE(near(a0, hp.a2)) << hp.a2;
    EXPECT_TRUE(near(-2.0 * a0, hp.a1)) << hp.a1;
    EXPECT_TRUE(near(b2, hp.b2)) << hp.b2;
    EXPECT_LT(std::fabs(hp.b1), 1e-7f);
  }
}

// A record the host creates holds zero in every field, whatever the memory
// held before: no coefficients, a silent history, and a tail counter as if
// the filter had just had input.
TEST(FilterRecord, NewRecordIsAllZero) {
  alignas(CBWState) unsigned char storage[sizeof(CBWState)];
  const unsigned char zeros[sizeof(CBWState)] = {};
  std::memset(storage, 0xA5, sizeof storage);
  const CBWState* fresh = new (storage) CBWState;
  EXPECT_EQ(0, std::memcmp(storage, zeros, sizeof storage));
  EXPECT_EQ(fresh->tailFrames, 0);
  std::memset(storage, 0xA5, sizeof storage);
  new (storage) CBWState{};
  EXPECT_EQ(0, std::memcmp(storage, zeros, sizeof storage));
}

// Reset zeroes both channels' history (also on a record used only for
// mono) and keeps the coefficients and the tail counter.
TEST(FilterReset, ClearsHistoryOnly) {
  std::mt19937 rng(5);
  for (int i = 0; i < 100; ++i) {
    const CBWState before = scribbledRecord(rng);
    CBWState s = before;
    DSP_BW_Reset(s);
    const float* c0 = &before.a0;
    const float* c1 = &s.a0;
    ASSERT_TRUE(sameBits(c0, c1, 5));
    ASSERT_EQ(before.tailFrames, s.tailFrames);
    const float zeros[8] = {};
    ASSERT_TRUE(sameBits(zeros, &s.hist[0].x1, 8));
  }
}

// Designed while the test program starts, before main and so before any
// DSP_Init in this process: the design sees the rate the library holds at
// load.
struct DesignedAtLoad {
  DesignedAtLoad() { DSP_BW_InitLowpass(lowpass, 1000.0f); }
  CBWState lowpass;
};
const DesignedAtLoad g_designedAtLoad;

// The stored rate is 0 until the first DSP_Init.
TEST(SampleRate, IsZeroAtLoad) {
  CBWState expected;
  model::init(0);
  model::initLowpass(expected, 1000.0f);
  EXPECT_TRUE(sameState(expected, g_designedAtLoad.lowpass));
}

// The sample rate is read at design time: a filter designed before
// DSP_Init keeps its coefficients, one designed after uses the new rate;
// the latest call wins; any value, 0 included, is accepted.
TEST(SampleRate, DesignsReadTheRateAtCallTime) {
  for (Type t : kTypes) {
    SCOPED_TRACE(typeName(t));
    DSP_Init(48000);
    CBWState first;
    design(t, first, 1000.0f, 200.0f);
    const CBWState kept = first;

    DSP_Init(0);  // accepted silently
    DSP_Init(-44100);
    DSP_Init(22050);
    DSP_Init(96000);  // the second of two consecutive calls wins
    ASSERT_TRUE(sameState(kept, first));
    CBWState second;
    design(t, second, 1000.0f, 200.0f);

    CBWState at48k, at96k;
    model::init(48000);
    modelDesign(t, at48k, 1000.0f, 200.0f);
    model::init(96000);
    modelDesign(t, at96k, 1000.0f, 200.0f);
    EXPECT_TRUE(sameState(at48k, first));
    EXPECT_TRUE(sameState(at96k, second));
    EXPECT_NE(first.a0, second.a0);

    // Processing does not read the rate: the old filter still runs as
    // designed.
    float block[64], expected[64];
    for (int i = 0; i < 64; ++i) block[i] = expected[i] = (i % 7) * 0.1f;
    CBWState running = first;
    ASSERT_TRUE(model::work(at48k, expected, 64, 3));
    ASSERT_TRUE(DSP_BW_Work(running, block, 64, 3));
    EXPECT_TRUE(sameResults(expected, block, 64));
  }
}

}  // namespace
