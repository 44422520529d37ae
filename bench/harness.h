// Paired measurement: our function and one peer run in alternating short
// rounds, so that both see the same clock speed; every figure reported is a
// median over the rounds, the ratio the median of the per-round ratios.
#ifndef BLOCKDSP_BENCH_HARNESS_H
#define BLOCKDSP_BENCH_HARNESS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace bench {

// Runs the code under test `reps` times back to back.
using Kernel = std::function<void(long reps)>;

struct Options {
  bool smoke = false;  // one round of one call each: the build still works
  int rounds = 41;
  double roundNs = 40e3;  // time each side of a round aims to take
};
const Options& options();
void setOptions(const Options& o);

// What a peer's time is compared in: `factor` scales its measured time to
// the work our call does (e.g. the bytes memcpy would need to move ours).
struct Peer {
  std::string name;
  Kernel run;
  double factor = 1.0;
};

// Registers "<function>/<size>/<peer>": reports our and the peer's time per
// unit (frame or sample) in ns and their ratio (ours / peer: below 1 means
// ours is faster).
void registerPair(const std::string& function, long size, double units,
                  Kernel ours, Peer peer);

// A note for peers that could not be measured; printed with the results.
void note(const std::string& text);

// The block sizes: three in L1, one in L2, one in memory.
inline constexpr long kSizes[] = {64, 256, 2048, 32768, 1048576};

// A 64-byte aligned array of floats, filled with `fillValue` plus a ramp
// of small steps (no zeros, no denormals).
class Floats {
 public:
  Floats(std::size_t n, float base);
  float* data() { return p_.get(); }
  std::size_t size() const { return n_; }

 private:
  struct Free {
    void operator()(float* p) const;
  };
  std::unique_ptr<float, Free> p_;
  std::size_t n_;
};

// Keeps the compiler from dropping or merging calls whose results it could
// otherwise prove unused.
inline void touch(void* p) {
  benchmark::DoNotOptimize(p);
  benchmark::ClobberMemory();
}

}  // namespace bench

#endif
