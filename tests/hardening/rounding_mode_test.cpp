// The arithmetic follows the caller's rounding mode: under FE_UPWARD,
// FE_DOWNWARD and FE_TOWARDZERO every buffer, mixing and filter-processing
// result equals the scalar model's run under the same mode. This file and
// the model are compiled with -frounding-math, so the compiler evaluates
// their arithmetic at run time, in the mode in force.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <vector>

#include "blockdsp.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

enum class Op {
  Zero,
  Copy,
  CopyGain,
  Add,
  AddGain,
  Amp,
  AddM2S,
  AddM2SGain,
  AddM2SPan,
  AddS2S,
  Work,
  WorkStereo,
};

struct OpInfo {
  Op op;
  const char* name;
  bool arithmetic;  // false: the result cannot depend on the rounding mode
};

const OpInfo kOps[] = {
    {Op::Zero, "DSP_Zero", false},
    {Op::Copy, "DSP_Copy", false},
    {Op::CopyGain, "DSP_Copy(gain)", true},
    {Op::Add, "DSP_Add", true},
    {Op::AddGain, "DSP_Add(gain)", true},
    {Op::Amp, "DSP_Amp", true},
    {Op::AddM2S, "DSP_AddM2S", true},
    {Op::AddM2SGain, "DSP_AddM2S(gain)", true},
    {Op::AddM2SPan, "DSP_AddM2S(left, right)", true},
    {Op::AddS2S, "DSP_AddS2S", true},
    {Op::Work, "DSP_BW_Work", true},
    {Op::WorkStereo, "DSP_BW_WorkStereo", true},
};

struct RoundingMode {
  int mode;
  const char* name;
};

const RoundingMode kModes[] = {
    {FE_UPWARD, "FE_UPWARD"},
    {FE_DOWNWARD, "FE_DOWNWARD"},
    {FE_TOWARDZERO, "FE_TOWARDZERO"},
};

// Destination and source sizes: enough for a stereo destination of n
// frames.
struct Buffers {
  std::vector<float> dst, src;
  CBWState state;
};

Buffers makeInputs(std::mt19937& rng, unsigned long n, const CBWState& f) {
  Buffers b;
  b.dst.resize(2 * n + 1);
  b.src.resize(2 * n + 1);
  for (float& x : b.dst) x = samples::ordinaryValue(rng);
  for (float& x : b.src) x = samples::ordinaryValue(rng);
  b.state = f;
  return b;
}

void runLibrary(Op op, Buffers& b, unsigned long n, float g1, float g2,
                int mode) {
  float* d = b.dst.data();
  const float* s = b.src.data();
  switch (op) {
    case Op::Zero:
      DSP_Zero(d, n);
      break;
    case Op::Copy:
      DSP_Copy(d, s, n);
      break;
    case Op::CopyGain:
      DSP_Copy(d, s, n, g1);
      break;
    case Op::Add:
      DSP_Add(d, s, n);
      break;
    case Op::AddGain:
      DSP_Add(d, s, n, g1);
      break;
    case Op::Amp:
      DSP_Amp(d, n, g1);
      break;
    case Op::AddM2S:
      DSP_AddM2S(d, s, n);
      break;
    case Op::AddM2SGain:
      DSP_AddM2S(d, s, n, g1);
      break;
    case Op::AddM2SPan:
      DSP_AddM2S(d, s, n, g1, g2);
      break;
    case Op::AddS2S:
      DSP_AddS2S(d, s, n, g1);
      break;
    case Op::Work:
      DSP_BW_Work(b.state, d, n, mode);
      break;
    case Op::WorkStereo:
      DSP_BW_WorkStereo(b.state, d, n, mode);
      break;
  }
}

void runModel(Op op, Buffers& b, unsigned long n, float g1, float g2,
              int mode) {
  float* d = b.dst.data();
  const float* s = b.src.data();
  switch (op) {
    case Op::Zero:
      model::zero(d, n);
      break;
    case Op::Copy:
      model::copy(d, s, n);
      break;
    case Op::CopyGain:
      model::copy(d, s, n, g1);
      break;
    case Op::Add:
      model::add(d, s, n);
      break;
    case Op::AddGain:
      model::add(d, s, n, g1);
      break;
    case Op::Amp:
      model::amp(d, n, g1);
      break;
    case Op::AddM2S:
      model::addM2S(d, s, n);
      break;
    case Op::AddM2SGain:
      model::addM2S(d, s, n, g1);
      break;
    case Op::AddM2SPan:
      model::addM2S(d, s, n, g1, g2);
      break;
    case Op::AddS2S:
      model::addS2S(d, s, n, g1);
      break;
    case Op::Work:
      model::work(b.state, d, n, mode);
      break;
    case Op::WorkStereo:
      model::workStereo(b.state, d, n, mode);
      break;
  }
}

bool sameResult(float expected, float actual) {
  const bool bothNaN = expected != expected && actual != actual;
  return bothNaN || samples::toBits(expected) == samples::toBits(actual);
}

// Every count up to 19 reaches each remainder of the unrolled scalar loops;
// the longer ones run the vector loops (up to four vectors of eight floats
// per pass) and their tails. The filter runs modes 1 to 3 (mode 0 has no
// output to compare).
const unsigned long kCounts[] = {0,  1,  2,  3,  4,  5,  6,  7,   8,  9,
                                 10, 11, 12, 13, 14, 15, 16, 17,  18, 19,
                                 31, 32, 33, 40, 47, 64, 65, 100, 257};

TEST(RoundingMode, ResultsFollowTheCallersRoundingMode) {
  CBWState lowpass{};
  model::init(48000);
  model::initLowpass(lowpass, 3000.0f);  // designed in the default mode

  std::mt19937 rng(20261222);
  for (const RoundingMode& rm : kModes) {
    for (const OpInfo& info : kOps) {
      int differencesFromNearest = 0;
      for (unsigned long n : kCounts) {
        for (int repeat = 0; repeat < 8; ++repeat) {
          const float g1 = samples::ordinaryValue(rng);
          const float g2 = samples::ordinaryValue(rng);
          const int mode = 1 + repeat % 3;
          const Buffers inputs = makeInputs(rng, n, lowpass);
          Buffers lib = inputs, ref = inputs, nearest = inputs;
          const unsigned long count =
              n == 0 && (info.op == Op::Work || info.op == Op::WorkStereo) ? 1
                                                                           : n;

          runLibrary(info.op, nearest, count, g1, g2, mode);
          std::fesetround(rm.mode);
          runLibrary(info.op, lib, count, g1, g2, mode);
          runModel(info.op, ref, count, g1, g2, mode);
          std::fesetround(FE_TONEAREST);

          for (std::size_t i = 0; i < lib.dst.size(); ++i) {
            ASSERT_TRUE(sameResult(ref.dst[i], lib.dst[i]))
                << info.name << " under " << rm.name << ", count " << count
                << ", element " << i << ": expected " << ref.dst[i] << ", got "
                << lib.dst[i];
            if (!sameResult(nearest.dst[i], lib.dst[i])) {
              ++differencesFromNearest;
            }
          }
          const float* libState = &lib.state.a0;
          const float* refState = &ref.state.a0;
          for (int k = 0; k < 13; ++k) {
            ASSERT_TRUE(sameResult(refState[k], libState[k]))
                << info.name << " under " << rm.name << ": record float " << k;
          }
          ASSERT_EQ(lib.state.tailFrames, ref.state.tailFrames);
        }
      }
      // Otherwise this test could not tell a library that forces
      // round-to-nearest from one that follows the caller.
      if (info.arithmetic) {
        EXPECT_GT(differencesFromNearest, 0)
            << info.name << " under " << rm.name
            << " gave round-to-nearest results throughout";
      } else {
        EXPECT_EQ(differencesFromNearest, 0) << info.name;
      }
    }
  }
}

}  // namespace
