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
#include "buffer_functions.h"
#include "sample_values.h"
#include "scalar_model.h"

namespace {

using buffer_functions::BufferFunction;

using FilterCall = bool (*)(CBWState& s, float* buffer, unsigned long frames,
                            int mode);

// One function under test with its model: a buffer or mixing function, or
// one of the two filter-processing ones.
struct Subject {
  const char* name;
  bool arithmetic;  // false: the result cannot depend on the rounding mode
  buffer_functions::Call bufferLibrary, bufferModel;
  FilterCall filterLibrary, filterModel;
};

std::vector<Subject> subjects() {
  std::vector<Subject> all;
  for (const BufferFunction& f : buffer_functions::kAll) {
    all.push_back({f.name, f.match == Match::Arithmetic, f.library, f.model,
                   nullptr, nullptr});
  }
  all.push_back(
      {"DSP_BW_Work", true, nullptr, nullptr, DSP_BW_Work, model::work});
  all.push_back({"DSP_BW_WorkStereo", true, nullptr, nullptr, DSP_BW_WorkStereo,
                 model::workStereo});
  return all;
}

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

void run(buffer_functions::Call buffer, FilterCall filter, Buffers& b,
         unsigned long n, float g1, float g2, int mode) {
  if (filter != nullptr) {
    filter(b.state, b.dst.data(), n, mode);
  } else {
    buffer(b.dst.data(), b.src.data(), n, g1, g2);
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
    for (const Subject& info : subjects()) {
      int differencesFromNearest = 0;
      for (unsigned long n : kCounts) {
        for (int repeat = 0; repeat < 8; ++repeat) {
          const float g1 = samples::ordinaryValue(rng);
          const float g2 = samples::ordinaryValue(rng);
          const int mode = 1 + repeat % 3;
          const Buffers inputs = makeInputs(rng, n, lowpass);
          Buffers lib = inputs, ref = inputs, nearest = inputs;
          const unsigned long count =
              n == 0 && info.filterLibrary != nullptr ? 1 : n;

          run(info.bufferLibrary, info.filterLibrary, nearest, count, g1, g2,
              mode);
          std::fesetround(rm.mode);
          run(info.bufferLibrary, info.filterLibrary, lib, count, g1, g2, mode);
          run(info.bufferModel, info.filterModel, ref, count, g1, g2, mode);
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
