// DSP_BW_Work and DSP_BW_WorkStereo against the scalar model, bit for bit,
// on blocks made to fail the fast loop's check at chosen frames (so that
// the exact path redoes them from the saved input and history), on
// integer-valued input full of ties, and on random records and samples:
// under all four rounding modes and with FTZ and DAZ set. Where the copy of
// the library in use has the fast loop, each of these runs through it;
// either way the results must be the model's.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "blockdsp.h"
#include "filters/fast_biquad.h"
#include "guarded_buffer.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

using guarded::Access;
using guarded::Guard;
using guarded::GuardedBuffer;

struct Environment {
  const char* name;
  int rounding;
  bool flushToZero;  // FTZ and DAZ
};

const Environment kEnvironments[] = {
    {"nearest", FE_TONEAREST, false},
    {"upward", FE_UPWARD, false},
    {"downward", FE_DOWNWARD, false},
    {"toward zero", FE_TOWARDZERO, false},
    {"nearest, FTZ+DAZ", FE_TONEAREST, true},
    {"toward zero, FTZ+DAZ", FE_TOWARDZERO, true},
};

// Sets the environment for its lifetime; everything else in the test runs
// in the default one.
class InEnvironment {
 public:
  explicit InEnvironment(const Environment& e) : mxcsr_(_mm_getcsr()) {
    std::fesetround(e.rounding);
    if (e.flushToZero) _mm_setcsr(_mm_getcsr() | 0x8040);
  }
  ~InEnvironment() {
    _mm_setcsr(mxcsr_);
    std::fesetround(FE_TONEAREST);
  }
  InEnvironment(const InEnvironment&) = delete;
  InEnvironment& operator=(const InEnvironment&) = delete;

 private:
  unsigned mxcsr_;
};

struct Call {
  bool stereo;
  int mode;
  unsigned long frames;
};

std::string describe(const Environment& e, const Call& c) {
  return std::string(e.name) + (c.stereo ? " stereo" : " mono") + " mode " +
         std::to_string(c.mode) + " frames " + std::to_string(c.frames);
}

// One call on the library and on the model from the same record and input,
// in the environment; the library's buffer sits against a guard page. The
// record carries on from the library's.
void checkCall(const Environment& e, const Call& c, CBWState& record,
               const std::vector<float>& input) {
  SCOPED_TRACE(describe(e, c));
  CBWState expected = record;
  std::vector<float> want = input;
  GuardedBuffer buffer(input.size());
  std::copy(input.begin(), input.end(), buffer.begin());
  bool wantResult, result;
  {
    InEnvironment in(e);
    wantResult =
        c.stereo ? model::workStereo(expected, want.data(), c.frames, c.mode)
                 : model::work(expected, want.data(), c.frames, c.mode);
    result = c.stereo
                 ? DSP_BW_WorkStereo(record, buffer.data(), c.frames, c.mode)
                 : DSP_BW_Work(record, buffer.data(), c.frames, c.mode);
  }
  ASSERT_EQ(wantResult, result);
  ASSERT_TRUE(sameResults(want.data(), buffer.data(), input.size()));
  ASSERT_TRUE(sameState(expected, record));
  ASSERT_TRUE(buffer.outsideIntact());
}

// ---- Blocks that fail the check at a chosen frame ------------------------

// Frames per chunk of the fast loop: faults go to the first, a middle and
// the last frame of a chunk, in the first chunk and in later ones.
constexpr unsigned long kChunk = 64;
const unsigned long kFaultFrames[] = {0,
                                      kChunk / 2,
                                      kChunk - 1,
                                      kChunk,
                                      2 * kChunk - 1,
                                      2 * kChunk + 5,
                                      4 * kChunk - 1};

// A record with feedback whose output at the fault frame is exactly what
// `kind` names; everything around it is plain, so the chunks before the
// fault pass the check and the history the redo starts from matters.
struct Fault {
  const char* name;
  float a0, a1;
  float x, x1;  // the input at the fault frame and the one before
};
// y = a0 x + a1 x1 + 0.5 y1 - 0.25 y2. With x1 = 1 the frame before puts
// y1 = a0, so a tie comes out as 1.5 + 2^-24.
const Fault kFaults[] = {
    {"tie to even", 1.0f, 0x1p-24f, 1.0f, 1.0f},
    {"negative tie to even", 1.0f, 0x1p-24f, -1.0f, -1.0f},
    {"overflow", 0x1p100f, 0.0f, 0x1p30f, 0.0f},
    {"inexact subnormal", 0x1p-100f, 0.0f, 0x1p-30f * (1 + 0x1p-23f), 0.0f},
    {"NaN input", 0.5f, 0.25f, NAN, 0.0f},
    {"infinite input", 0.5f, 0.25f, INFINITY, 0.0f},
};

CBWState faultRecord(const Fault& f) {
  CBWState s{};
  s.a0 = f.a0;
  s.a1 = f.a1;
  s.b1 = -0.5f;
  s.b2 = 0.25f;
  return s;
}

std::vector<float> faultInput(const Fault& f, unsigned long at, bool stereo,
                              int lane, CBWState& record) {
  const int channels = stereo ? 2 : 1;
  std::vector<float> input(4 * kChunk * channels, 0.0f);
  if (at > 0) {
    input[(at - 1) * channels + lane] = f.x1;
  } else {
    // The frame before is the history's.
    record.hist[lane].x1 = f.x1;
    record.hist[lane].y1 = f.a0 * f.x1;
  }
  input[at * channels + lane] = f.x;
  return input;
}

// The fault is real: the fast loop, run on the chunk that holds it from
// the history the model has at that chunk's start, fails its check. (Only
// meaningful in the default environment; NaNs and infinities pass it,
// being carried exactly.)
bool chunkFailsTheCheck(const CBWState& record, const std::vector<float>& in,
                        unsigned long at, bool stereo) {
  const int channels = stereo ? 2 : 1;
  const unsigned long start = at / kChunk * kChunk;
  CBWState s = record;
  std::vector<float> buffer = in, saved(kChunk * channels);
  s.tailFrames = 0;
  if (stereo) {
    model::workStereo(s, buffer.data(), start, 3);
  } else {
    model::work(s, buffer.data(), start, 3);
  }
  const blockdsp::PairCoefficients c(s);
  blockdsp::FastHistory h(s.hist, channels);
  float* chunk = buffer.data() + start * channels;
  return stereo ? !blockdsp::fastBiquadBlock<3, 2>(c, h, chunk, chunk,
                                                   saved.data(), kChunk)
                : !blockdsp::fastBiquadBlock<3, 1>(c, h, chunk, chunk,
                                                   saved.data(), kChunk);
}

TEST(FilterRedo, BlocksThatFailTheCheckAtChosenFrames) {
  for (const Fault& fault : kFaults) {
    const bool carried = std::isnan(fault.x) || std::isinf(fault.x);
    for (unsigned long at : kFaultFrames) {
      for (bool stereo : {false, true}) {
        for (int lane = 0; lane < (stereo ? 2 : 1); ++lane) {
          SCOPED_TRACE(std::string(fault.name) + " at frame " +
                       std::to_string(at) + " lane " + std::to_string(lane));
          CBWState start = faultRecord(fault);
          const std::vector<float> input =
              faultInput(fault, at, stereo, lane, start);
          if (!carried) {
            ASSERT_TRUE(chunkFailsTheCheck(start, input, at, stereo));
          }
          for (const Environment& e : kEnvironments) {
            // Mode 3 and mode 1, and calls that split the block elsewhere.
            for (int mode : {3, 1}) {
              for (unsigned long first : {4 * kChunk, 100ul, 1ul}) {
                CBWState record = start;
                const int channels = stereo ? 2 : 1;
                const std::vector<float> head(input.begin(),
                                              input.begin() + first * channels);
                const std::vector<float> tail(input.begin() + first * channels,
                                              input.end());
                checkCall(e, {stereo, mode, first}, record, head);
                if (!tail.empty()) {
                  checkCall(e, {stereo, mode, 4 * kChunk - first}, record,
                            tail);
                }
                if (HasFatalFailure()) return;
              }
            }
          }
        }
      }
    }
  }
}

// Silent modes ringing out into the float subnormal range partway through
// a chunk, and from histories that start there or hold specials.
TEST(FilterRedo, SilentModesRingingIntoSubnormals) {
  model::init(48000);
  CBWState lowpass{};
  model::initLowpass(lowpass, 1000.0f);
  const float kStarts[] = {1e-36f, 3e-37f, 2e-38f, 1e-40f, 1.0f};
  for (float start : kStarts) {
    for (bool stereo : {false, true}) {
      for (int mode : {2, 0}) {
        for (const Environment& e : kEnvironments) {
          CBWState record = lowpass;
          for (CBWState::Channel& ch : record.hist) {
            ch = {start, -start, start, start * 0.5f};
          }
          // Three blocks: the tail ends in the third, clearing the history.
          for (int block = 0; block < 3; ++block) {
            const unsigned long frames = block == 0 ? 200 : 64;
            checkCall(e, {stereo, mode, frames}, record,
                      std::vector<float>(frames * (stereo ? 2 : 1), 7.0f));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// Integer-valued input between 2^24 and 2^26 through a filter with
// power-of-two coefficients: the exact sums need a few bits more than a
// float has, so many outputs are ties, half of them to even.
TEST(FilterRedo, IntegerInputFullOfTies) {
  CBWState start{};
  start.a0 = 1.0f;
  start.a1 = 0.5f;
  start.a2 = 0.25f;
  start.b1 = -0.5f;
  start.b2 = 0.25f;
  std::mt19937 rng(1 << 24);
  std::uniform_int_distribution<int> value(1 << 24, (1 << 26) - 1);
  std::uniform_int_distribution<unsigned long> length(1, 300);
  std::vector<float> probe(kChunk);
  for (float& x : probe) x = static_cast<float>(value(rng));
  ASSERT_TRUE(chunkFailsTheCheck(start, probe, 0, false));
  for (const Environment& e : kEnvironments) {
    for (bool stereo : {false, true}) {
      CBWState record = start;
      for (int call = 0; call < 30; ++call) {
        const unsigned long frames = length(rng);
        std::vector<float> input(frames * (stereo ? 2 : 1));
        for (float& x : input)
          x = static_cast<float>(value(rng) * (rng() % 2 ? 1 : -1));
        checkCall(e, {stereo, call % 2 ? 1 : 3, frames}, record, input);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Random designs and raw records, samples with specials now and then, all
// four modes and counts around the chunk size, in every environment.
TEST(FilterRedo, RandomCallsInEveryEnvironment) {
  const unsigned long kCounts[] = {1,   2,   63,  64,  65,  127,
                                   128, 129, 255, 256, 257, 300};
  std::mt19937 rng(4242);
  for (const Environment& e : kEnvironments) {
    for (bool stereo : {false, true}) {
      for (int repeat = 0; repeat < 40; ++repeat) {
        CBWState record{};
        model::init(44100);
        if (repeat % 4 == 3) {
          float* c = &record.a0;
          for (int i = 0; i < 5; ++i) c[i] = samples::randomSample(rng, 6);
        } else {
          model::initBandpass(record, 50.0f + 200.0f * repeat, 300.0f);
        }
        for (unsigned long frames : kCounts) {
          const int mode = static_cast<int>(rng() % 4);
          std::vector<float> input(frames * (stereo ? 2 : 1));
          const int specialOneIn = repeat % 2 ? 1000 : 40;
          for (float& x : input) x = samples::randomSample(rng, specialOneIn);
          record.tailFrames = 0;
          checkCall(e, {stereo, mode, frames}, record, input);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
