/*
 * Forwards to VOLK's kernels, which take the count last and, when scaling, the gain just before
 * it.
 */
#include "volk_peer.h"

#include <volk/volk.h>

namespace volk_peer {

const char* machine() { return volk_get_machine(); }

void scale(float* dst, const float* src, unsigned n, float gain) {
  volk_32f_s32f_multiply_32f(dst, src, gain, n);
}

void add(float* dst, const float* a, const float* b, unsigned n) {
  volk_32f_x2_add_32f(dst, a, b, n);
}

}  // namespace volk_peer
