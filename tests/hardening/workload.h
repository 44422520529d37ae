// A reproducible mixed workload over every filter and buffer function, run
// on buffers and records owned by one Workload object. Two objects built
// from the same seed end in bit-identical buffers and records, whichever
// thread runs them, as long as the library keeps no state of its own beyond
// the sample rate.
#ifndef BLOCKDSP_TESTS_HARDENING_WORKLOAD_H
#define BLOCKDSP_TESTS_HARDENING_WORKLOAD_H

#include <cstdint>
#include <vector>

#include "blockdsp.h"

namespace hardening {

class Workload {
 public:
  // With `designs` false the workload never calls a design function, so it
  // may run while another thread calls DSP_Init.
  explicit Workload(std::uint64_t seed, bool designs = true);

  // Runs `steps` randomly chosen calls. Needs the sample rate set already.
  void run(int steps);

  // Everything the calls produced: a running hash of each call's effect and
  // the final bits of every record and buffer.
  std::vector<std::uint32_t> fingerprint() const;

 private:
  std::uint64_t next();
  float randomSample();
  float randomGain();
  void fillRandom(std::vector<float>& v);
  void mix(const void* bytes, std::size_t n);
  void oneStep();

  std::uint64_t rng_;
  bool designs_;
  std::uint64_t hash_ = 1469598103934665603ull;
  CBWState filters_[4];
  std::vector<float> a_, b_;
};

}  // namespace hardening

#endif
