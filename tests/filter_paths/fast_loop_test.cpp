// The filter's fast loop, run directly from the library's internal
// headers: its rounding against the float conversion, its check, and whole
// blocks against the scalar model. The fast loop must pass its check on
// ordinary audio (else it would redo every block), fail it wherever its
// rounded history is not the exact conversion, and match the model
// whenever it passes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "blockdsp.h"
#include "filters/checked_run.h"
#include "filters/fast_biquad.h"
#include "filters/float_rounding.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

using blockdsp::ExactnessCheck;
using blockdsp::FastHistory;
using blockdsp::PairCoefficients;

std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
double fromBits64(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

double roundedLow(double d) {
  return _mm_cvtsd_f64(blockdsp::roundHalfUpToFloat(_mm_set_sd(d)));
}

// What the rounding must give for a double in the float normal range:
// the float conversion, except that a tie the conversion sends to the even
// float toward zero goes up in magnitude instead (the check sends those to
// the exact path). Both differences below are exact in double.
double expectedRounding(double d) {
  const float nearest = static_cast<float>(d);
  const float outward = std::signbit(d) ? -INFINITY : INFINITY;
  const float away = std::nextafter(nearest, outward);
  const double n = nearest, a = away;
  const bool tieDown =
      std::fabs(d) > std::fabs(n) && std::fabs(d - n) == std::fabs(a - d);
  return tieDown ? a : n;
}

struct RoundingCase {
  const char* name;
  double input;
  double expected;
};

TEST(FastLoopRounding, TableOfTiesCarriesAndSpecials) {
  const RoundingCase kCases[] = {
      {"exact float", 1.5, 1.5},
      {"just above half", 1.0 + 0x1p-24 + 0x1p-40, 1.0 + 0x1p-23},
      {"just below half", 1.0 + 0x1p-24 - 0x1p-40, 1.0},
      {"tie to even, rounded up", 1.0 + 0x1p-24, 1.0 + 0x1p-23},
      {"tie to odd, as the conversion", 1.0 + 3 * 0x1p-24, 1.0 + 0x1p-22},
      {"negative tie, up in magnitude", -(1.0 + 0x1p-24), -(1.0 + 0x1p-23)},
      {"carry into the exponent", 2.0 - 0x1p-25, 2.0},
      {"largest float", static_cast<double>(FLT_MAX),
       static_cast<double>(FLT_MAX)},
      {"past the largest float", static_cast<double>(FLT_MAX) * (1 + 0x1p-24),
       0x1p128},
      {"smallest normal", static_cast<double>(FLT_MIN),
       static_cast<double>(FLT_MIN)},
      {"below the normal range, 24 bits kept", 0x1p-140 * (1 + 0x1p-23),
       0x1p-140 * (1 + 0x1p-23)},
      {"+0", 0.0, 0.0},
      {"-0", -0.0, -0.0},
      {"+inf", INFINITY, INFINITY},
      {"-inf", -INFINITY, -INFINITY},
  };
  for (const RoundingCase& c : kCases) {
    EXPECT_EQ(bitsOf(c.expected), bitsOf(roundedLow(c.input))) << c.name;
  }
  // A NaN whose low 29 bits are clear, as every NaN the filter makes.
  const double nan = static_cast<double>(samples::fromBits(0xffe54321u));
  EXPECT_EQ(bitsOf(nan), bitsOf(roundedLow(nan)));
}

// Random doubles across the float normal range, many of them ties (a
// float's value plus exactly half its last place).
TEST(FastLoopRounding, MatchesTheConversionAcrossTheNormalRange) {
  std::mt19937_64 rng(8);
  std::uniform_int_distribution<int> exponent(-126, 126);
  int ties = 0;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = rng();
    const int e = exponent(rng);
    bits = (bits & 0x800FFFFFFFFFFFFFull) |
           (static_cast<std::uint64_t>(e + 1023) << 52);
    if (i % 4 == 0) bits = (bits & ~0x3FFFFFFFull) | 0x10000000ull;
    if (i % 4 == 1) bits = (bits & ~0x3FFFFFFFull) | 0x30000000ull;
    const double d = fromBits64(bits);
    if ((bits & 0x1FFFFFFFull) == 0x10000000ull) ++ties;
    const double want = expectedRounding(d);
    ASSERT_EQ(bitsOf(want), bitsOf(roundedLow(d)))
        << std::hexfloat << d << " expected " << want;
  }
  EXPECT_GT(ties, 90000);
}

TEST(FastLoopCheck, PassesOnlyWhenEveryNotedLaneAgrees) {
  const __m128 floats = _mm_setr_ps(1.5f, -0.0f, 0.0f, 0.0f);
  const __m128d same = _mm_cvtps_pd(floats);
  struct Case {
    const char* name;
    __m128d rounded;
    bool monoPasses, stereoPasses;
  };
  const Case kCases[] = {
      {"both lanes equal", same, true, true},
      {"left differs", _mm_setr_pd(1.5 + 0x1p-30, -0.0), false, false},
      {"right differs", _mm_setr_pd(1.5, -0x1p-30), true, false},
      {"right differs in the sign of zero", _mm_setr_pd(1.5, 0.0), true, false},
  };
  for (const Case& c : kCases) {
    // The differing frame first, in the middle or last of three.
    for (int frame = 0; frame < 3; ++frame) {
      ExactnessCheck check;
      for (int i = 0; i < 3; ++i) {
        check.note(i == frame ? c.rounded : same, floats);
      }
      EXPECT_EQ(c.monoPasses, check.passed(0xFF)) << c.name << " " << frame;
      EXPECT_EQ(c.stereoPasses, check.passed(0xFFFF)) << c.name << " " << frame;
    }
  }
}

// ---- Whole blocks ----------------------------------------------------------

template <int Mode, int Channels>
bool runFast(CBWState& s, float* buffer, float* saved, unsigned long n) {
  const PairCoefficients c(s);
  FastHistory h(s.hist, Channels);
  const bool passed =
      blockdsp::fastBiquadBlock<Mode, Channels>(c, h, buffer, buffer, saved, n);
  h.storeTo(s.hist, Channels);
  return passed;
}

template <int Channels>
bool runFastMode(int mode, CBWState& s, float* buffer, float* saved,
                 unsigned long n) {
  switch (mode) {
    case 0:
      return runFast<0, Channels>(s, buffer, saved, n);
    case 1:
      return runFast<1, Channels>(s, buffer, saved, n);
    case 2:
      return runFast<2, Channels>(s, buffer, saved, n);
    default:
      return runFast<3, Channels>(s, buffer, saved, n);
  }
}

bool runFastAny(bool stereo, int mode, CBWState& s, float* buffer, float* saved,
                unsigned long n) {
  return stereo ? runFastMode<2>(mode, s, buffer, saved, n)
                : runFastMode<1>(mode, s, buffer, saved, n);
}

// The model over the same frames with no tail rule in the way.
void runModel(bool stereo, int mode, CBWState& s, float* buffer,
              unsigned long n) {
  s.tailFrames = 0;
  if (stereo) {
    model::workStereo(s, buffer, n, mode);
  } else {
    model::work(s, buffer, n, mode);
  }
}

CBWState designedRecord(std::mt19937& rng) {
  CBWState s{};
  model::init(48000);
  const float f = std::uniform_real_distribution<float>(20.0f, 20000.0f)(rng);
  switch (rng() % 4) {
    case 0:
      model::initLowpass(s, f);
      break;
    case 1:
      model::initHighpass(s, f);
      break;
    case 2:
      model::initBandpass(s, f, f * 0.5f);
      break;
    default:
      model::initBandreject(s, f, f * 0.5f);
      break;
  }
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (CBWState::Channel& ch : s.hist) {
    ch = {audio(rng), audio(rng), audio(rng), audio(rng)};
  }
  return s;
}

// Ordinary audio through designed filters: every block passes its check,
// and its outputs, history and saved input are the model's.
TEST(FastLoopBlocks, PassOnOrdinaryAudioAndMatchTheModel) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  const unsigned long kCounts[] = {1, 2, 3, 17, 63, 64};
  for (bool stereo : {false, true}) {
    for (int mode = 0; mode < 4; ++mode) {
      for (unsigned long n : kCounts) {
        for (int repeat = 0; repeat < 20; ++repeat) {
          SCOPED_TRACE(std::string(stereo ? "stereo" : "mono") + " mode " +
                       std::to_string(mode) + " n " + std::to_string(n));
          const std::size_t count = n * (stereo ? 2 : 1);
          CBWState fast = designedRecord(rng);
          CBWState ref = fast;
          std::vector<float> input(count);
          for (float& x : input) x = audio(rng);
          std::vector<float> buffer = input, want = input, saved(count);
          ASSERT_TRUE(
              runFastAny(stereo, mode, fast, buffer.data(), saved.data(), n));
          runModel(stereo, mode, ref, want.data(), n);
          ASSERT_TRUE(sameBits(want.data(), buffer.data(), count));
          fast.tailFrames = ref.tailFrames;
          ASSERT_TRUE(sameState(ref, fast));
          if (mode == 3) {
            ASSERT_TRUE(sameBits(input.data(), saved.data(), count));
          }
        }
      }
    }
  }
}

// One frame made to come out as something the fast loop's rounding does
// not reproduce, at the first, a middle or the last frame of a block: the
// check must fail.
struct Fault {
  const char* name;
  float a0, a1;  // y = a0 * x + a1 * x1 (no feedback)
  float x, x1;
};

const Fault kFaults[] = {
    {"tie to even", 1.0f, 0x1p-24f, 1.0f, 1.0f},
    {"overflow", 0x1p100f, 0.0f, 0x1p30f, 0.0f},
    {"inexact subnormal", 0x1p-100f, 0.0f, 0x1p-30f * (1 + 0x1p-23f), 0.0f},
    {"negative tie to even", 1.0f, 0x1p-24f, -1.0f, -1.0f},
};

TEST(FastLoopBlocks, FailWhereTheRoundingIsNotTheConversion) {
  const unsigned long n = 64;
  for (const Fault& fault : kFaults) {
    for (unsigned long at : {0ul, 31ul, 63ul}) {
      for (bool stereo : {false, true}) {
        for (int lane = 0; lane < (stereo ? 2 : 1); ++lane) {
          SCOPED_TRACE(
              std::string(fault.name) + " at " + std::to_string(at) +
              (stereo ? " stereo lane " + std::to_string(lane) : " mono"));
          const int channels = stereo ? 2 : 1;
          CBWState s{};
          s.a0 = fault.a0;
          s.a1 = fault.a1;
          // Plain values everywhere else: y = a0 * 0.5 exactly.
          std::vector<float> buffer(n * channels, 0.0f), saved(n * channels);
          if (at > 0) buffer[(at - 1) * channels + lane] = fault.x1;
          if (at == 0) s.hist[lane].x1 = fault.x1;
          buffer[at * channels + lane] = fault.x;
          EXPECT_FALSE(
              runFastAny(stereo, 3, s, buffer.data(), saved.data(), n));
        }
      }
    }
  }
}

// ---- The chunked run with its redo -----------------------------------------

// runChecked with the fast loop on (whatever this build's copy of the
// library does), and the model as its exact path: from the history handed
// to it, reading `in` and writing `out`.
template <int Mode, int Channels>
void runCheckedWithModel(CBWState& s, float* buffer, unsigned long frames) {
  const CBWState coefficients = s;
  blockdsp::runChecked<Mode, Channels, true>(
      s, buffer, frames,
      [&coefficients](CBWState::Channel(&history)[Channels], const float* in,
                      float* out, unsigned long n) {
        CBWState part = coefficients;
        for (int ch = 0; ch < Channels; ++ch) part.hist[ch] = history[ch];
        if ((Mode & 1) && (Mode & 2) && in != out) {
          std::memcpy(out, in, n * Channels * sizeof(float));
        }
        part.tailFrames = 0;
        float* data = Mode == 1 ? const_cast<float*>(in) : out;
        if (Channels == 2) {
          model::workStereo(part, data, n, Mode);
        } else {
          model::work(part, data, n, Mode);
        }
        for (int ch = 0; ch < Channels; ++ch) history[ch] = part.hist[ch];
      });
}

template <int Channels>
void runCheckedMode(int mode, CBWState& s, float* buffer,
                    unsigned long frames) {
  switch (mode) {
    case 0:
      runCheckedWithModel<0, Channels>(s, buffer, frames);
      break;
    case 1:
      runCheckedWithModel<1, Channels>(s, buffer, frames);
      break;
    case 2:
      runCheckedWithModel<2, Channels>(s, buffer, frames);
      break;
    default:
      runCheckedWithModel<3, Channels>(s, buffer, frames);
      break;
  }
}

// A fault at the first, a middle or the last frame of the first, second or
// fourth chunk, in calls that end inside, at the end of or past it: every
// failed chunk is redone from its saved input and history, the chunks
// around it stay on the fast loop, and the whole call is the model's.
TEST(CheckedRun, RedoesFailedChunksFromTheSavedInputAndHistory) {
  const unsigned long kChunk = blockdsp::kChunkFrames;
  const unsigned long kAt[] = {
      0,          kChunk / 2,    kChunk - 1, kChunk, 2 * kChunk - 1,
      3 * kChunk, 4 * kChunk - 1};
  const unsigned long kFrames[] = {1, kChunk, kChunk + 7, 4 * kChunk};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (const Fault& fault : kFaults) {
    for (unsigned long at : kAt) {
      for (unsigned long frames : kFrames) {
        for (bool stereo : {false, true}) {
          for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(std::string(fault.name) + " at " + std::to_string(at) +
                         " of " + std::to_string(frames) +
                         (stereo ? " stereo" : " mono") + " mode " +
                         std::to_string(mode));
            const int channels = stereo ? 2 : 1;
            const int lane = stereo ? static_cast<int>(rng() % 2) : 0;
            CBWState s{};
            s.a0 = fault.a0;
            s.a1 = fault.a1;
            s.b1 = -0.5f;  // feedback, so the redo's history matters
            s.b2 = 0.25f;
            std::vector<float> buffer(frames * channels);
            for (float& x : buffer) x = audio(rng) * 0x1p-10f;
            if (at < frames) {
              if (at > 0) buffer[(at - 1) * channels + lane] = fault.x1;
              buffer[at * channels + lane] = fault.x;
            }
            // In the silent modes the history carries the fault into the
            // first frame instead: y = a1 x1 + a2 x2 + 0.5 y1 there.
            if (mode == 0 || mode == 2) {
              s.a1 = fault.a0;
              s.a2 = fault.a1;
              s.hist[lane] = {fault.x, fault.x1, fault.a0 * fault.x1, 0.0f};
            }
            CBWState ref = s;
            std::vector<float> want = buffer;
            runModel(stereo, mode, ref, want.data(), frames);
            if (stereo) {
              runCheckedMode<2>(mode, s, buffer.data(), frames);
            } else {
              runCheckedMode<1>(mode, s, buffer.data(), frames);
            }
            ASSERT_TRUE(sameResults(want.data(), buffer.data(), buffer.size()));
            s.tailFrames = ref.tailFrames;
            ASSERT_TRUE(sameState(ref, s));
          }
        }
      }
    }
  }
}

}  // namespace
