// VOLK's kernels that do what a buffer function does, through VOLK's own
// dispatcher (its best implementation for this CPU and these alignments).
#ifndef BLOCKDSP_BENCH_VOLK_PEER_H
#define BLOCKDSP_BENCH_VOLK_PEER_H

namespace volk_peer {

const char* machine();
void scale(float* dst, const float* src, unsigned n, float gain);
void add(float* dst, const float* a, const float* b, unsigned n);

}  // namespace volk_peer

#endif
