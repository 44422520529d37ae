// liquid-dsp's IIR filter as a peer of the filter functions.
#ifndef BLOCKDSP_BENCH_LIQUID_PEER_H
#define BLOCKDSP_BENCH_LIQUID_PEER_H

#include "blockdsp.h"

namespace liquid_peer {

// An iirfilt_rrrf built from a record's coefficients (one per channel).
class Filter {
 public:
  Filter(const CBWState& s, int channels);
  ~Filter();
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  // Mono: the block interface, in place.
  void runMono(float* buffer, unsigned frames);
  // Interleaved stereo: one sample at a time through each channel's filter.
  void runStereo(float* buffer, unsigned frames);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace liquid_peer

#endif
