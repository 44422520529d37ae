/*
 * Sets the library's rate and designs a filter as one step, under a scoped guard that spins on a
 * flag shared by all instances.
 */
#include "rate_design.h"

#include <atomic>

#include "design.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plugins {

namespace {

// Constant-initialised: no constructor runs when the plugin is loaded.
std::atomic_flag g_rateLock = ATOMIC_FLAG_INIT;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

class RateLock {
 public:
  // Acquire pairs with the destructor's release, so each holder sees the rate state the previous
  // one left.
  RateLock() {
    while (g_rateLock.test_and_set(std::memory_order_acquire)) relax();
  }
  ~RateLock() { g_rateLock.clear(std::memory_order_release); }
  RateLock(const RateLock&) = delete;
  RateLock& operator=(const RateLock&) = delete;
};

}  // namespace

void designAtRate(CBWState& state, Response response, int sampleRate,
                  float frequency, float bandwidth) {
  // Held until the function returns. It is not recursive: taking it again below would spin
  // forever.
  RateLock lock;
  DSP_Init(sampleRate);
  frontend::designStored(state, response, frequency, bandwidth);
}

}  // namespace plugins
