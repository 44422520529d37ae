// The digest of a fixed workload over every function must equal the
// committed one: no build, compiler, optimisation or CPU-specific copy of the
// library may change a single output bit.
#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "blockdsp.h"
#include "dynamic_library.h"
#include "workload.h"

namespace determinism {
namespace {

#include "expected_digests.inc"

std::string hex(std::uint64_t v) {
  char s[24];
  std::snprintf(s, sizeof s, "0x%016" PRIx64, v);
  return s;
}

// The copy of the library this process runs: BLOCKDSP_EXPECT_VARIANT names
// the one the test was started for ("baseline" unless set).
std::string expectedVariant() {
  const char* v = std::getenv("BLOCKDSP_EXPECT_VARIANT");
  return v != nullptr ? v : "baseline";
}

std::string loadedLibraryPath() {
  void (*fn)(int) = &DSP_Init;
  void* addr = nullptr;
  static_assert(sizeof addr == sizeof fn, "function and data pointers");
  std::memcpy(&addr, &fn, sizeof addr);
  return dynamic_library::fileHolding(addr);
}

bool cpuRunsV3() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;  // not an x86 CPU: there is no x86-64-v3 copy to pick
#endif
}

bool cpuRunsV4() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return cpuRunsV3() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512cd") &&
         __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;  // not an x86 CPU: there is no x86-64-v4 copy to pick
#endif
}

// The glibc-hwcaps level of the loaded copy ("baseline" for none).
std::string loadedLevel() {
  const std::string path = loadedLibraryPath();
  for (const char* level : {"x86-64-v3", "x86-64-v4"}) {
    if (path.find(std::string("glibc-hwcaps/") + level + "/") !=
        std::string::npos) {
      return level;
    }
  }
  return "baseline";
}

// Skips every test of a run meant for a copy the CPU cannot run, where the
// loader rightly falls back to another copy: the digests would only repeat
// that copy's run.
class DeterminismTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (expectedVariant() == "x86-64-v3" && !cpuRunsV3()) {
      GTEST_SKIP() << "this CPU lacks AVX2/FMA, so the loader does not pick "
                      "the x86-64-v3 copy; its digests are not checked here";
    }
    if (expectedVariant() == "x86-64-v4" && !cpuRunsV4()) {
      GTEST_SKIP() << "this CPU lacks AVX-512F/BW/CD/DQ/VL, so the loader "
                      "does not pick the x86-64-v4 copy; its digests are not "
                      "checked here";
    }
  }
};

TEST_F(DeterminismTest, LoaderPicksTheExpectedCopy) {
  EXPECT_EQ(loadedLevel(), expectedVariant())
      << "loaded " << loadedLibraryPath();
}

TEST_F(DeterminismTest, DesignCoefficients) {
  const std::uint64_t got = designDigest();
  EXPECT_EQ(hex(got), hex(kExpectedDesign));
}

// Whether float arithmetic follows the rounding direction `mode` once it
// is set: WebAssembly has no rounding modes (its arithmetic always rounds
// to nearest, whatever fesetround answers). 1 + 2^-30 and 1 - 2^-30 both
// round to 1 only to nearest. The sums are formed in a call of their own,
// from volatile operands, so that the compiler neither folds them nor moves
// them past the calls that set the mode.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool roundsBothToOne() {
  static volatile float one = 1.0f;
  static volatile float tiny = 0x1p-30f;
  const float above = one + tiny;
  const float below = one - tiny;
  return above == 1.0f && below == 1.0f;
}

bool roundingTakesEffect(int mode) {
  if (mode == FE_TONEAREST) return true;
  if (std::fesetround(mode) != 0) return false;
  const bool nearest = roundsBothToOne();
  std::fesetround(FE_TONEAREST);
  return !nearest;
}

class ProcessingDigest
    : public DeterminismTest,
      public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(ProcessingDigest, MatchesCommitted) {
  const int f = std::get<0>(GetParam());
  const int r = std::get<1>(GetParam());
  if (!roundingTakesEffect(roundingMode(r))) {
    GTEST_SKIP() << "this platform's arithmetic rounds to nearest whatever "
                    "the rounding mode: "
                 << roundingName(r) << " cannot be run here";
  }
  const std::uint64_t got = processingDigest(static_cast<Function>(f), r);
  EXPECT_EQ(hex(got), hex(kExpected[f][r]));
}

INSTANTIATE_TEST_SUITE_P(
    AllFunctionsAndRoundings, ProcessingDigest,
    ::testing::Combine(::testing::Range(0, kFunctionCount),
                       ::testing::Range(0, kRoundingCount)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
      return std::string(
                 functionName(static_cast<Function>(std::get<0>(info.param)))) +
             "_" + roundingName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace determinism
