// A host as the library's users write one: it loads the built library file
// at run time, resolves every function by its exported (mangled) name, and
// then designs, filters block by block until the tail ends, and mixes the
// results into a stereo bus, all through the resolved pointers. The results
// are checked bit for bit against the scalar model. This test does not link
// the library.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <vector>

#include "bit_compare.h"
#include "dynamic_library.h"
#include "exported_functions.h"
#include "library_functions.h"
#include "scalar_model.h"

namespace {

class HostDlopen : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dynamic_library::open(BLOCKDSP_LIBRARY_FILE);
    ASSERT_NE(handle_, nullptr) << dynamic_library::lastError();
    ASSERT_EQ(resolveLibraryFunctions(handle_, lib_), "");
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      EXPECT_TRUE(dynamic_library::close(handle_))
          << dynamic_library::lastError();
    }
  }

  void* handle_ = nullptr;
  LibraryFunctions lib_{};
};

// Overloads are distinct functions; internal helpers cannot be found.
TEST_F(HostDlopen, ResolvesEachFunctionByName) {
  std::set<void*> addresses;
  for (const ExportedFunction& f : kExportedFunctions) {
    void* address = dynamic_library::find(handle_, f.symbol);
    EXPECT_NE(address, nullptr) << f.declaration;
    addresses.insert(address);
  }
  EXPECT_EQ(addresses.size(), std::size(kExportedFunctions));
  EXPECT_EQ(dynamic_library::find(handle_, "DSP_Init"), nullptr)
      << "functions have C++ linkage";
  EXPECT_EQ(dynamic_library::find(handle_, "_ZN8blockdsp10sampleRateEv"),
            nullptr)
      << "an internal function is visible";
}

// Four filters designed, filtered in 64-frame blocks until each reports the
// end of its tail, and mixed onto a stereo bus.
TEST_F(HostDlopen, DesignsFiltersAndMixes) {
  constexpr unsigned long kBlock = 64;
  constexpr int kInputBlocks = 8;
  lib_.init(48000);
  model::init(48000);

  std::vector<float> bus(2 * kBlock * 20), expectedBus(bus.size());
  lib_.zero(bus.data(), bus.size());
  model::zero(expectedBus.data(), expectedBus.size());

  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE("filter type " + std::to_string(type));
    CBWState state, expected;
    switch (type) {
      case 0:
        lib_.initLowpass(state, 2000.0f);
        model::initLowpass(expected, 2000.0f);
        break;
      case 1:
        lib_.initHighpass(state, 500.0f);
        model::initHighpass(expected, 500.0f);
        break;
      case 2:
        lib_.initBandpass(state, 3000.0f, 600.0f);
        model::initBandpass(expected, 3000.0f, 600.0f);
        break;
      default:
        lib_.initBandreject(state, 1000.0f, 200.0f);
        model::initBandreject(expected, 1000.0f, 200.0f);
        break;
    }
    lib_.reset(state);
    model::reset(expected);
    ASSERT_TRUE(sameState(expected, state));

    std::vector<float> block(kBlock), want(kBlock), scratch(kBlock);
    std::vector<float> wantScratch(kBlock);
    int blocks = 0;
    for (;; ++blocks) {
      ASSERT_LT(blocks, 20) << "the tail never ended";
      const bool input = blocks < kInputBlocks;
      for (unsigned long i = 0; i < kBlock; ++i) {
        block[i] = want[i] =
            std::sin(0.07f * static_cast<float>(blocks * kBlock + i));
      }
      const int mode = input ? 3 : 2;
      const bool wantRan = model::work(expected, want.data(), kBlock, mode);
      const bool ran = lib_.work(state, block.data(), kBlock, mode);
      ASSERT_EQ(wantRan, ran);
      ASSERT_TRUE(sameState(expected, state));
      if (!ran) break;
      ASSERT_TRUE(sameBits(want.data(), block.data(), kBlock));

      // Mix: a scaled copy, accumulated, then panned onto the bus.
      float* out = bus.data() + 2 * kBlock * blocks;
      float* wantOut = expectedBus.data() + 2 * kBlock * blocks;
      lib_.copyGain(scratch.data(), block.data(), kBlock, 0.5f);
      model::copy(wantScratch.data(), want.data(), kBlock, 0.5f);
      lib_.addGain(scratch.data(), block.data(), kBlock, 0.25f);
      model::add(wantScratch.data(), want.data(), kBlock, 0.25f);
      lib_.add(scratch.data(), block.data(), kBlock);
      model::add(wantScratch.data(), want.data(), kBlock);
      lib_.amp(scratch.data(), kBlock, 0.8f);
      model::amp(wantScratch.data(), kBlock, 0.8f);
      lib_.addM2SPan(out, scratch.data(), kBlock, 0.3f * type,
                     1.0f - 0.3f * type);
      model::addM2S(wantOut, wantScratch.data(), kBlock, 0.3f * type,
                    1.0f - 0.3f * type);
      lib_.addM2SGain(out, block.data(), kBlock, 0.1f);
      model::addM2S(wantOut, want.data(), kBlock, 0.1f);
      lib_.addM2S(out, block.data(), kBlock);
      model::addM2S(wantOut, want.data(), kBlock);
    }
    // Eight blocks with input, then four silent ones until 320 > 256.
    EXPECT_EQ(blocks, kInputBlocks + 4);
  }

  // The bus through the stereo functions of both families.
  std::vector<float> copy(bus.size()), wantCopy(bus.size());
  lib_.copy(copy.data(), bus.data(), bus.size());
  model::copy(wantCopy.data(), expectedBus.data(), expectedBus.size());
  lib_.addS2S(copy.data(), bus.data(), bus.size() / 2, -0.5f);
  model::addS2S(wantCopy.data(), expectedBus.data(), expectedBus.size() / 2,
                -0.5f);
  EXPECT_TRUE(sameBits(expectedBus.data(), bus.data(), bus.size()));
  EXPECT_TRUE(sameBits(wantCopy.data(), copy.data(), copy.size()));

  // Stereo filtering through its pointer.
  CBWState state, expected;
  lib_.initLowpass(state, 5000.0f);
  model::initLowpass(expected, 5000.0f);
  lib_.reset(state);
  model::reset(expected);
  std::vector<float> stereo(bus), wantStereo(expectedBus);
  ASSERT_TRUE(lib_.workStereo(state, stereo.data(), 200, 3));
  ASSERT_TRUE(model::workStereo(expected, wantStereo.data(), 200, 3));
  EXPECT_TRUE(sameState(expected, state));
  EXPECT_TRUE(sameBits(wantStereo.data(), stereo.data(), stereo.size()));
}

}  // namespace
