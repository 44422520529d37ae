// Many threads, each with its own records and buffers, run every filter and
// buffer function at the same time; each must end exactly where the same
// work run alone on one thread ends. Under ThreadSanitizer this also proves
// that the calls share no memory beyond the sample rate, which they only
// read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "blockdsp.h"
#include "workload.h"

namespace {

constexpr int kThreads = 8;
constexpr int kSteps = 10000;

std::uint64_t seedOf(int thread) {
  return 0x5eed0000ull + static_cast<std::uint64_t>(thread) * 7919u;
}

TEST(Concurrency, ThreadsMatchTheSameWorkOnOneThread) {
  DSP_Init(48000);

  std::vector<std::vector<std::uint32_t>> expected;
  for (int t = 0; t < kThreads; ++t) {
    hardening::Workload w(seedOf(t));
    w.run(kSteps);
    expected.push_back(w.fingerprint());
  }

  std::vector<std::vector<std::uint32_t>> actual(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ready, &actual] {
      hardening::Workload w(seedOf(t));
      // Start together so that the calls really overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      w.run(kSteps);
      actual[t] = w.fingerprint();
    });
  }
  for (std::thread& th : threads) th.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(actual[t], expected[t]) << "thread " << t;
  }
}

// Processing and the buffer functions do not read the sample rate, so they
// may overlap DSP_Init (only the design functions may not). One thread sets
// the rate over and over while the others run everything else.
TEST(Concurrency, ProcessingOverlapsDspInit) {
  DSP_Init(48000);
  std::vector<std::vector<std::uint32_t>> expected;
  for (int t = 0; t < kThreads; ++t) {
    hardening::Workload w(seedOf(t), false);
    w.run(kSteps / 4);
    expected.push_back(w.fingerprint());
  }

  std::vector<std::vector<std::uint32_t>> actual(kThreads);
  std::atomic<bool> done{false};
  std::thread setter([&done] {
    for (int rate = 8000; !done.load(); rate = rate % 192000 + 1) {
      DSP_Init(rate);
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &actual] {
      hardening::Workload w(seedOf(t), false);
      w.run(kSteps / 4);
      actual[t] = w.fingerprint();
    });
  }
  for (std::thread& th : threads) th.join();
  done.store(true);
  setter.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(actual[t], expected[t]) << "thread " << t;
  }
}

// The workload must depend on its seed, or the comparison above would pass
// for threads that all did nothing useful.
TEST(Concurrency, WorkloadsDifferBetweenSeeds) {
  DSP_Init(48000);
  hardening::Workload a(seedOf(0)), b(seedOf(1));
  a.run(200);
  b.run(200);
  EXPECT_NE(a.fingerprint(), b.fingerprint());
}

}  // namespace
