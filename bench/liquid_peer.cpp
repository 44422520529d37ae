/*
 * Keeps one liquid-dsp filter object per channel behind a pointer, so liquid's header stays out of
 * the class's own; each object carries its history from call to call.
 */
#include "liquid_peer.h"

#include <complex>
// liquid.h declares C functions with complex types; use C++'s.
#include <liquid/liquid.h>

namespace liquid_peer {

struct Filter::Impl {
  // Just the first `channels` entries are created and destroyed, so runStereo needs two channels.
  iirfilt_rrrf q[2];
  int channels;
};

Filter::Filter(const CBWState& s, int channels) : impl_(new Impl) {
  // The letters cross over: the record's a0 to a2 weigh inputs, liquid's b; its b1 and b2 weigh
  // past outputs, liquid's a after a leading 1.
  float b[3] = {s.a0, s.a1, s.a2};
  float a[3] = {1.0f, s.b1, s.b2};
  impl_->channels = channels;
  for (int c = 0; c < channels; ++c)
    impl_->q[c] = iirfilt_rrrf_create(b, 3, a, 3);
}

Filter::~Filter() {
  for (int c = 0; c < impl_->channels; ++c) iirfilt_rrrf_destroy(impl_->q[c]);
  delete impl_;
}

void Filter::runMono(float* buffer, unsigned frames) {
  iirfilt_rrrf_execute_block(impl_->q[0], buffer, frames, buffer);
}

void Filter::runStereo(float* buffer, unsigned frames) {
  for (unsigned i = 0; i < frames; ++i) {
    iirfilt_rrrf_execute(impl_->q[0], buffer[2 * i], &buffer[2 * i]);
    iirfilt_rrrf_execute(impl_->q[1], buffer[2 * i + 1], &buffer[2 * i + 1]);
  }
}

}  // namespace liquid_peer
