// The x86-64-v4 copy's blocks below its 16-lane threshold, on any CPU with
// AVX2 and FMA: they run the 8-lane and 4-lane kernels, with no AVX-512
// instruction, so this test opens that copy's file itself (the loader would
// pick it only on a CPU with AVX-512) and checks those blocks against the
// scalar model, bit for bit, on guarded buffers: every count below 256
// samples (128 frames for the mixers), every start of the destination and
// two of the source, in place where allowed. On a CPU with AVX-512 the
// whole suite runs that copy as well. Zero is left out: its short blocks
// are masked 512-bit stores of its own.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "buffer_functions.h"
#include "dynamic_library.h"
#include "guarded_buffer.h"
#include "library_functions.h"
#include "sample_values.h"

namespace {

using buffer_functions::BufferFunction;
using buffer_functions::Call;
using guarded::GuardedBuffer;
using guarded::kAlignmentFloats;

// The samples from which the 16-lane kernels take over.
constexpr unsigned long kThresholdSamples = 256;

LibraryFunctions v4{};

// The v4 copy's function for each table entry, through the table's
// signature.
struct V4Function {
  const char* id;
  Call call;
};
const V4Function kV4Functions[] = {
    {"Copy", [](float* d, const float* s, unsigned long n, float,
                float) { v4.copy(d, s, n); }},
    {"CopyGain", [](float* d, const float* s, unsigned long n, float g,
                    float) { v4.copyGain(d, s, n, g); }},
    {"Add", [](float* d, const float* s, unsigned long n, float,
               float) { v4.add(d, s, n); }},
    {"AddGain", [](float* d, const float* s, unsigned long n, float g,
                   float) { v4.addGain(d, s, n, g); }},
    {"Amp", [](float* d, const float*, unsigned long n, float g,
               float) { v4.amp(d, n, g); }},
    {"AddM2S", [](float* d, const float* s, unsigned long n, float,
                  float) { v4.addM2S(d, s, n); }},
    {"AddM2SGain", [](float* d, const float* s, unsigned long n, float g,
                      float) { v4.addM2SGain(d, s, n, g); }},
    {"AddM2SPan", [](float* d, const float* s, unsigned long n, float g,
                     float h) { v4.addM2SPan(d, s, n, g, h); }},
    {"AddS2S", [](float* d, const float* s, unsigned long n, float g,
                  float) { v4.addS2S(d, s, n, g); }},
};

void PrintTo(const V4Function& f, std::ostream* os) { *os << f.id; }

void fill(float* p, std::size_t n, std::mt19937& rng) {
  for (std::size_t i = 0; i < n; ++i) p[i] = samples::randomSample(rng);
}

class V4ShortBlocks : public ::testing::TestWithParam<V4Function> {
 protected:
  static void SetUpTestSuite() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
      return;
    }
    handle_ = dynamic_library::open(BLOCKDSP_V4_LIBRARY_FILE);
    if (handle_ != nullptr) missing_ = resolveLibraryFunctions(handle_, v4);
  }
  void SetUp() override {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
      GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
    }
    ASSERT_NE(handle_, nullptr) << dynamic_library::lastError();
    ASSERT_EQ(missing_, "");
  }

  static void* handle_;
  static std::string missing_;
};
void* V4ShortBlocks::handle_ = nullptr;
std::string V4ShortBlocks::missing_;

TEST_P(V4ShortBlocks, MatchModelBelowThreshold) {
  const BufferFunction& op = buffer_functions::find(GetParam().id);
  const Call library = GetParam().call;
  std::mt19937 rng(2027);
  const unsigned long counts = kThresholdSamples / op.dstPerCount;
  for (unsigned long n = 0; n < counts; ++n) {
    for (std::size_t dstAlign = 0; dstAlign < kAlignmentFloats; ++dstAlign) {
      // The source at the destination's start and one float past it; in
      // place, where allowed, as a third.
      const int sources = op.srcPerCount == 0 ? 1 : (op.inPlace ? 3 : 2);
      for (int source = 0; source < sources; ++source) {
        GuardedBuffer dst(n * op.dstPerCount, guarded::Guard::After, dstAlign);
        GuardedBuffer src(n * op.srcPerCount, guarded::Guard::After,
                          (dstAlign + (source == 1)) % kAlignmentFloats);
        const bool inPlace = source == 2;
        const float g = samples::randomGain(rng);
        const float h = samples::randomGain(rng);
        fill(dst.data(), dst.size(), rng);
        fill(src.data(), src.size(), rng);
        std::vector<float> expected(dst.begin(), dst.end());
        const std::vector<float> sourceCopy(src.begin(), src.end());
        const float* from = op.srcPerCount == 0 ? nullptr
                            : inPlace           ? dst.data()
                                                : src.data();
        op.model(expected.data(), inPlace ? expected.data() : sourceCopy.data(),
                 n, g, h);
        library(dst.data(), from, n, g, h);
        SCOPED_TRACE(
            "n=" + std::to_string(n) + " dstAlign=" + std::to_string(dstAlign) +
            (inPlace ? " in place" : " source " + std::to_string(source)) +
            " gains " + describeFloat(g) + ", " + describeFloat(h));
        ASSERT_TRUE(
            sameFloats(expected.data(), dst.data(), dst.size(), op.match));
        ASSERT_TRUE(dst.outsideIntact());
        ASSERT_TRUE(src.outsideIntact());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(V4Copy, V4ShortBlocks,
                         ::testing::ValuesIn(kV4Functions),
                         [](const ::testing::TestParamInfo<V4Function>& info) {
                           return std::string(info.param.id);
                         });

}  // namespace
