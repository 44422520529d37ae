// The library opened and closed at run time, repeatedly and
// from several threads at once: every load starts from the same state (the
// sample rate 0, nothing else), and a reloaded library designs and filters
// exactly like the first one once DSP_Init is called again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "loaded_library.h"

namespace {

using hardening::LoadedLibrary;

// The library files to load: the baseline copy, and the x86-64-v3 copy
// where the build has one and this CPU can run it. Both share a SONAME, so
// they are only ever loaded one after the other.
std::vector<std::string> libraryFiles() {
  std::vector<std::string> files = {BLOCKDSP_LIBRARY_FILE};
#if defined(BLOCKDSP_V3_LIBRARY_FILE)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    files.push_back(BLOCKDSP_V3_LIBRARY_FILE);
  }
#endif
  return files;
}

void reloadRepeatedly(const std::string& library,
                      std::vector<std::uint32_t>& firstBehaviour) {
  ASSERT_FALSE(LoadedLibrary::isLoaded(library))
      << "this test must not link the library";
  std::vector<std::uint32_t> designsAtLoad, behaviour;
  for (int round = 0; round < 25; ++round) {
    {
      LoadedLibrary lib(library);
      ASSERT_TRUE(lib.ok()) << lib.error();
      // Before any DSP_Init the rate is the one of a fresh load, whatever
      // the previous load set before it was closed.
      const auto atLoad = hardening::designBits(lib.api());
      lib.api().init(48000);
      const auto now = hardening::behaviourBits(lib.api());
      if (round == 0) {
        designsAtLoad = atLoad;
        behaviour = now;
        EXPECT_NE(hardening::designBits(lib.api()), designsAtLoad)
            << "DSP_Init had no visible effect; the check above is void";
      } else {
        EXPECT_EQ(atLoad, designsAtLoad) << "round " << round;
        EXPECT_EQ(now, behaviour) << "round " << round;
      }
      lib.api().init(96000 + round);  // left behind for the next load
    }
    // The last reference is gone, so the file must really be unloaded.
    EXPECT_FALSE(LoadedLibrary::isLoaded(library)) << "round " << round;
  }
  firstBehaviour = behaviour;
}

TEST(Loading, ReloadedLibraryMatchesTheFirstLoad) {
  std::vector<std::uint32_t> baseline;
  for (const std::string& file : libraryFiles()) {
    SCOPED_TRACE(file);
    std::vector<std::uint32_t> behaviour;
    reloadRepeatedly(file, behaviour);
    // Every copy gives the same bits.
    if (baseline.empty()) {
      baseline = behaviour;
    } else {
      EXPECT_EQ(behaviour, baseline);
    }
  }
}

// Threads open, use and close the library at the same time, so loads and
// unloads overlap with calls. Nobody sets the sample rate here, so every
// design sees the rate of a fresh load.
void loadFromThreads(const std::string& library) {
  std::vector<std::uint32_t> expected;
  {
    LoadedLibrary lib(library);
    ASSERT_TRUE(lib.ok()) << lib.error();
    expected = hardening::behaviourBits(lib.api());
  }
  constexpr int kThreads = 6;
  constexpr int kRounds = 20;
  std::atomic<int> mismatches{0}, failures{0}, ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        LoadedLibrary lib(library);
        if (!lib.ok()) {
          failures.fetch_add(1);
          continue;
        }
        if (hardening::behaviourBits(lib.api()) != expected) {
          mismatches.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_FALSE(LoadedLibrary::isLoaded(library));
}

TEST(Loading, ThreadsLoadAndUnloadConcurrently) {
  for (const std::string& file : libraryFiles()) {
    SCOPED_TRACE(file);
    loadFromThreads(file);
  }
}

}  // namespace
