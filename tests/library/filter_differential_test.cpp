// DSP_BW_Work and DSP_BW_WorkStereo against the scalar model, bit for bit:
// the result, every field of the record and every sample of the buffer, over
// all modes (the four defined ones and others), tail states on both sides
// of 256, counts around every boundary, all start alignments, random designs
// and random raw coefficients and histories full of special values.
//
// The buffer's protection follows what the mode allows: no access at all
// when nothing may be touched (mode 0, undefined modes, an ended tail),
// read-only for mode 1, so a stray read or write faults.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "blockdsp.h"
#include "guarded_buffer.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

using guarded::Access;
using guarded::Guard;
using guarded::GuardedBuffer;

enum class Layout { Mono, Stereo };

// How a layout prints in test listings and failure messages.
void PrintTo(Layout layout, std::ostream* os) {
  *os << (layout == Layout::Mono ? "Mono" : "Stereo");
}

const int kTailStates[] = {-100000, -1,  0,   1,   64,  192, 249,  250,    251,
                           255,     256, 257, 258, 260, 300, 4099, 1 << 24};

// Designs one of the four filter types at a random rate and frequency, with
// the model (the design functions have tests of their own).
void randomDesign(CBWState& s, std::mt19937& rng) {
  static const int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  std::uniform_int_distribution<int> pickRate(0, 5), pickType(0, 3);
  std::uniform_real_distribution<float> fraction(0.002f, 0.45f);
  const int rate = kRates[pickRate(rng)];
  model::init(rate);
  const float f = fraction(rng) * static_cast<float>(rate);
  const float bw = f * std::uniform_real_distribution<float>(0.1f, 1.0f)(rng);
  switch (pickType(rng)) {
    case 0:
      model::initLowpass(s, f);
      break;
    case 1:
      model::initHighpass(s, f);
      break;
    case 2:
      model::initBandpass(s, f, bw);
      break;
    default:
      model::initBandreject(s, f, bw);
      break;
  }
}

// A record whose five products in the first frame (the input sample being
// 1.0) are drawn from {+B, -B, +t, -t, 0}, with t far below B's last bit:
// whether t survives then depends on the order in which the products are
// summed, which a plain random record almost never shows.
void cancellingRecord(CBWState& s, std::mt19937& rng) {
  const float big = samples::ordinaryValue(rng);
  const float tiny =
      std::ldexp(big, -std::uniform_int_distribution<int>(30, 70)(rng));
  const float terms[] = {big, -big, tiny, -tiny, 0.0f};
  std::uniform_int_distribution<int> pick(0, 4);
  float* c = &s.a0;
  for (int i = 0; i < 5; ++i) c[i] = terms[pick(rng)];
  for (CBWState::Channel& ch : s.hist) ch = {1.0f, 1.0f, 1.0f, 1.0f};
}

// A record with coefficients that are a real design, random words or a
// cancelling set, and a history that is silent, ordinary or full of
// specials.
CBWState randomRecord(std::mt19937& rng, int tailFrames) {
  CBWState s;
  std::uniform_int_distribution<int> die(0, 9);
  const int coefficients = die(rng);
  if (coefficients < 5) {
    randomDesign(s, rng);
  } else if (coefficients < 8) {
    float* c = &s.a0;
    for (int i = 0; i < 5; ++i) c[i] = samples::randomSample(rng, 4);
  }
  const int history = die(rng);
  for (CBWState::Channel& ch : s.hist) {
    float* h = &ch.x1;
    for (int i = 0; i < 4; ++i) {
      h[i] = history < 2   ? 0.0f
             : history < 7 ? samples::ordinaryValue(rng)
                           : samples::randomSample(rng, 3);
    }
  }
  if (coefficients >= 8) cancellingRecord(s, rng);
  s.tailFrames = tailFrames;
  return s;
}

bool silentAndEnded(const CBWState& s, int mode) {
  return (mode & 1) == 0 && s.tailFrames > 256;
}

Access accessFor(const CBWState& s, int mode) {
  if (silentAndEnded(s, mode) || mode < 0 || mode > 3 || mode == 0) {
    return Access::None;
  }
  return mode == 1 ? Access::ReadOnly : Access::ReadWrite;
}

struct Case {
  Layout layout;
  unsigned long frames;
  std::size_t align;
  Guard side;
  int mode;
  int tailFrames;
};

std::string describe(const Case& c) {
  return std::string(c.layout == Layout::Mono ? "mono" : "stereo") +
         " frames=" + std::to_string(c.frames) +
         " align=" + std::to_string(c.align) +
         (c.side == Guard::After ? " guard after" : " guard before") +
         " mode=" + std::to_string(c.mode) +
         " tailFrames=" + std::to_string(c.tailFrames);
}

// Runs one call through the library and the model and compares everything.
void checkCase(const Case& c, std::mt19937& rng) {
  SCOPED_TRACE(describe(c));
  const std::size_t samplesPerFrame = c.layout == Layout::Mono ? 1 : 2;
  CBWState expectedState = randomRecord(rng, c.tailFrames);
  CBWState state = expectedState;
  GuardedBuffer buffer(c.frames * samplesPerFrame, c.side, c.align);
  for (float& x : buffer) x = samples::randomSample(rng);
  // A first frame of 1.0 makes a0 * x a controlled term as well.
  if (buffer.size() >= 2 && rng() % 2) buffer[0] = buffer[1] = 1.0f;
  const std::vector<float> input(buffer.begin(), buffer.end());
  std::vector<float> expected = input;

  const bool expectedResult =
      c.layout == Layout::Mono
          ? model::work(expectedState, expected.data(), c.frames, c.mode)
          : model::workStereo(expectedState, expected.data(), c.frames, c.mode);
  buffer.setAccess(accessFor(state, c.mode));
  const bool result =
      c.layout == Layout::Mono
          ? DSP_BW_Work(state, buffer.data(), c.frames, c.mode)
          : DSP_BW_WorkStereo(state, buffer.data(), c.frames, c.mode);
  buffer.setAccess(Access::ReadWrite);

  ASSERT_EQ(expectedResult, result);
  ASSERT_TRUE(sameState(expectedState, state));
  ASSERT_TRUE(sameResults(expected.data(), buffer.data(), buffer.size()));
  if ((c.mode & 2) == 0 || c.mode < 0 || c.mode > 3 || !result) {
    ASSERT_TRUE(sameBits(input.data(), buffer.data(), buffer.size()))
        << "a call that writes no output changed the buffer";
  }
  ASSERT_TRUE(buffer.outsideIntact());
}

std::vector<unsigned long> everyCount() {
  std::vector<unsigned long> counts;
  for (unsigned long n = 0; n <= 64; ++n) counts.push_back(n);
  for (unsigned long n : {127ul, 255ul, 256ul, 257ul, 300ul, 1000ul, 4099ul}) {
    counts.push_back(n);
  }
  return counts;
}

class FilterDifferential : public ::testing::TestWithParam<Layout> {};

// The four defined modes over every count and start alignment, with the
// guard page on either side and a random tail state.
TEST_P(FilterDifferential, DefinedModesEveryCountAndAlignment) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<std::size_t> pickTail(
      0, sizeof kTailStates / sizeof kTailStates[0] - 1);
  for (unsigned long frames : everyCount()) {
    for (std::size_t align = 0; align < 8; ++align) {
      for (int mode = 0; mode <= 3; ++mode) {
        for (Guard side : {Guard::After, Guard::Before}) {
          checkCase({GetParam(), frames, align, side, mode,
                     kTailStates[pickTail(rng)]},
                    rng);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Every mode, defined or not, against every tail state.
TEST_P(FilterDifferential, EveryModeAndTailState) {
  const int kModes[] = {0, 1,  2,  3,  4,  5,       6,
                        7, -1, -2, -3, -4, INT_MIN, INT_MAX};
  const unsigned long kCounts[] = {0,  1,  5,   6,   7,   8,
                                   63, 64, 255, 256, 257, 300};
  std::mt19937 rng(99);
  for (int mode : kModes) {
    for (int tail : kTailStates) {
      for (unsigned long frames : kCounts) {
        for (int repeat = 0; repeat < 2; ++repeat) {
          checkCase({GetParam(), frames, static_cast<std::size_t>(repeat * 3),
                     Guard::After, mode, tail},
                    rng);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FilterDifferential,
                         ::testing::Values(Layout::Mono, Layout::Stereo),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::Mono ? "Mono"
                                                             : "Stereo";
                         });

// Long runs of calls on one record, as a host makes them: random modes and
// block sizes, mono and stereo calls on the same record, now and then a new
// design or a reset between blocks. The history must carry over exactly.
TEST(FilterSequences, MatchModelCallAfterCall) {
  std::mt19937 rng(31337);
  std::uniform_int_distribution<int> die(0, 99);
  for (int sequence = 0; sequence < 200; ++sequence) {
    CBWState expected = randomRecord(rng, 0);
    CBWState state = expected;
    for (int call = 0; call < 40; ++call) {
      SCOPED_TRACE("sequence " + std::to_string(sequence) + " call " +
                   std::to_string(call));
      const int action = die(rng);
      if (action < 4) {
        static const int kRates[] = {44100, 48000, 96000};
        const int rate = kRates[action % 3];
        const float f = static_cast<float>(rate) * 0.01f * (1 + die(rng) % 40);
        DSP_Init(rate);
        model::init(rate);
        if (action % 2) {
          DSP_BW_InitLowpass(state, f);
          model::initLowpass(expected, f);
        } else {
          DSP_BW_InitBandpass(state, f, f * 0.3f);
          model::initBandpass(expected, f, f * 0.3f);
        }
      } else if (action < 7) {
        DSP_BW_Reset(state);
        model::reset(expected);
      } else {
        const int mode = die(rng) < 90 ? die(rng) % 4 : die(rng) % 9 - 2;
        const unsigned long frames =
            die(rng) < 80 ? 1 + die(rng) % 64 : 1 + die(rng) * 3;
        const bool stereo = die(rng) < 40;
        std::vector<float> buffer(frames * (stereo ? 2 : 1));
        for (float& x : buffer) x = samples::randomSample(rng, 50);
        std::vector<float> want = buffer;
        const bool wantResult =
            stereo ? model::workStereo(expected, want.data(), frames, mode)
                   : model::work(expected, want.data(), frames, mode);
        const bool result =
            stereo ? DSP_BW_WorkStereo(state, buffer.data(), frames, mode)
                   : DSP_BW_Work(state, buffer.data(), frames, mode);
        ASSERT_EQ(wantResult, result);
        ASSERT_TRUE(sameResults(want.data(), buffer.data(), buffer.size()));
      }
      ASSERT_TRUE(sameState(expected, state));
    }
  }
}

}  // namespace
