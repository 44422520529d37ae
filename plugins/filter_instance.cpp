/*
 * Filters host blocks between the connected port buffers. run() first brings the coefficients into
 * line with the control ports, then cuts the block into pieces that runMono() or runStereo() send
 * through the silence gate. Only pointers to the buffers are kept, so every input, output and
 * control port must be connected before run() uses it.
 */
#include "filter_instance.h"

#include "rate_design.h"

namespace plugins {

// The ranges are worked out once because the rate is fixed for the instance's life. `kind` is kept
// by reference and must outlive the instance.
FilterInstance::FilterInstance(const FilterKind& kind, int sampleRate)
    : kind_(kind), sampleRate_(sampleRate), ranges_{}, state_{} {
  for (int c = 0; c < kind.controlCount; ++c) {
    ranges_[c] = rangeAtRate(kind.controls[c], sampleRate);
  }
}

void FilterInstance::connect(int port, float* data) {
  for (int channel = 0; channel < kind_.channels; ++channel) {
    if (port == audioInputPort(kind_, channel)) inputs_[channel] = data;
    if (port == audioOutputPort(kind_, channel)) outputs_[channel] = data;
  }
  for (int c = 0; c < kind_.controlCount; ++c) {
    if (port == controlPort(kind_, c)) controls_[c] = data;
  }
}

void FilterInstance::activate() {
  DSP_BW_Reset(state_);
  gate_.open();
  hasDesign_ = false;
}

// Clamping turns a NaN control into the lower bound, so the exact comparison settles: a NaN left
// on the port causes at most one design, not one per block.
void FilterInstance::updateDesign() {
  float wanted[2] = {0.0f, 0.0f};
  bool changed = !hasDesign_;
  for (int c = 0; c < kind_.controlCount; ++c) {
    wanted[c] = clampToRange(*controls_[c], ranges_[c]);
    changed = changed || wanted[c] != designed_[c];
  }
  if (!changed) return;
  designAtRate(state_, kind_.response, sampleRate_, wanted[0], wanted[1]);
  designed_[0] = wanted[0];
  designed_[1] = wanted[1];
  hasDesign_ = true;
}

void FilterInstance::run(unsigned long frames) {
  updateDesign();
  for (unsigned long offset = 0; offset < frames; offset += kCallFrames) {
    const unsigned long rest = frames - offset;
    // A host block of 600 frames becomes calls of 256, 256 and 88.
    const unsigned long n = rest < kCallFrames ? rest : kCallFrames;
    if (kind_.channels == 1) {
      runMono(offset, n);
    } else {
      runStereo(offset, n);
    }
  }
}

void FilterInstance::runMono(unsigned long offset, unsigned long frames) {
  float* out = outputs_[0] + offset;
  // In place when the host gives one buffer for both: then a plain copy
  // onto itself, which the library allows.
  DSP_Copy(out, inputs_[0] + offset, frames);
  frontend::runGated(gate_, state_, out, frames, 1);
}

void FilterInstance::runStereo(unsigned long offset, unsigned long frames) {
  // Both inputs are read before any output is written, so outputs may share
  // buffers with inputs in any arrangement.
  const float* left = inputs_[0] + offset;
  const float* right = inputs_[1] + offset;
  // interleaved_ has room for kCallFrames stereo frames, so `frames` must not exceed that.
  for (unsigned long i = 0; i < frames; ++i) {
    interleaved_[2 * i] = left[i];
    interleaved_[2 * i + 1] = right[i];
  }
  frontend::runGated(gate_, state_, interleaved_, frames, 2);
  float* outLeft = outputs_[0] + offset;
  float* outRight = outputs_[1] + offset;
  for (unsigned long i = 0; i < frames; ++i) {
    outLeft[i] = interleaved_[2 * i];
    outRight[i] = interleaved_[2 * i + 1];
  }
}

}  // namespace plugins
