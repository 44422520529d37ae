// One running filter of either plugin format: the ports the host connected,
// the instance's own CBWState and sample rate, and the block loop.
//
// run() takes a host block of any size and feeds the library calls of at
// most 256 frames, the longest a call may be while the filter history
// carries over to the next call. Before the block, the control values are
// clamped into the range usable at the instance's rate; when they differ
// from those of the current design, the filter is designed again without a
// reset, so the history carries over and the response changes without a
// click. run() allocates nothing and makes no system call.
#ifndef BLOCKDSP_PLUGINS_FILTER_INSTANCE_H
#define BLOCKDSP_PLUGINS_FILTER_INSTANCE_H

#include "blockdsp.h"
#include "filter_catalogue.h"
#include "ring_out.h"

namespace plugins {

class FilterInstance {
 public:
  // The library's longest call that keeps the history (its tail length).
  static constexpr unsigned long kCallFrames = DSP_BW_TAIL_FRAMES;

  FilterInstance(const FilterKind& kind, int sampleRate);

  const FilterKind& kind() const { return kind_; }

  // Port numbers as in filter_catalogue.h; the LV2 latency port is the
  // entry point's business. Other numbers are ignored.
  void connect(int port, float* data);

  // Clears the history; the next run() designs from the controls.
  void activate();

  void run(unsigned long frames);

 private:
  void updateDesign();
  void runMono(unsigned long offset, unsigned long frames);
  void runStereo(unsigned long offset, unsigned long frames);

  const FilterKind& kind_;
  const int sampleRate_;
  HzRange ranges_[2];
  const float* inputs_[2] = {nullptr, nullptr};
  float* outputs_[2] = {nullptr, nullptr};
  const float* controls_[2] = {nullptr, nullptr};
  float designed_[2] = {0.0f, 0.0f};  // the clamped values of the design
  bool hasDesign_ = false;
  CBWState state_;
  // Lets the output fall to exact zeros once the input is silent and the
  // exact ring-out is below what a float holds (tools/frontend/ring_out.h).
  frontend::SilenceGate gate_;
  float interleaved_[2 * kCallFrames];
};

}  // namespace plugins

#endif  // BLOCKDSP_PLUGINS_FILTER_INSTANCE_H
