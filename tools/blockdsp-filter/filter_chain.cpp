#include "filter_chain.h"

#include <cmath>

namespace {

// DSP_BW_Work / DSP_BW_WorkStereo modes: bit 0 input present, bit 1 output.
constexpr int kSilentInput = 2;
constexpr int kInput = 3;
// A tail count above this means the filter has ended its ring-out.
constexpr int kTailEnded = 257;

}  // namespace

FilterChain::FilterChain(const std::vector<Stage>& stages, int sampleRate,
                         int channels)
    : channels_(channels) {
  DSP_Init(sampleRate);
  for (const Stage& stage : stages) {
    Step step{stage.kind, CBWState{}, 1.0f};
    const float first = static_cast<float>(stage.first);
    const float second = static_cast<float>(stage.second);
    switch (stage.kind) {
      case Stage::Kind::Lowpass:
        DSP_BW_InitLowpass(step.state, first);
        break;
      case Stage::Kind::Highpass:
        DSP_BW_InitHighpass(step.state, first);
        break;
      case Stage::Kind::Bandpass:
        DSP_BW_InitBandpass(step.state, first, second);
        break;
      case Stage::Kind::Bandreject:
        DSP_BW_InitBandreject(step.state, first, second);
        break;
      case Stage::Kind::Gain:
        step.gain = static_cast<float>(std::pow(10.0, stage.first / 20.0));
        break;
    }
    DSP_BW_Reset(step.state);
    // A filter that has had no input has nothing to ring out: an empty
    // input gives an empty tail.
    step.state.tailFrames = kTailEnded;
    steps_.push_back(step);
  }
}

bool FilterChain::work(Step& step, float* block, unsigned long frames,
                       int mode) {
  return channels_ == 2 ? DSP_BW_WorkStereo(step.state, block, frames, mode)
                        : DSP_BW_Work(step.state, block, frames, mode);
}

void FilterChain::process(float* block, unsigned long frames) {
  for (Step& step : steps_) {
    if (step.kind == Stage::Kind::Gain) {
      DSP_Amp(block, frames * channels_, step.gain);
    } else {
      work(step, block, frames, kInput);
    }
  }
}

bool FilterChain::ringOut(float* block) {
  // The block stays silent until a filter still ringing writes into it;
  // the filters after that one then have input again.
  DSP_Zero(block, kBlockFrames * channels_);
  bool silent = true;
  bool produced = false;
  for (Step& step : steps_) {
    if (step.kind == Stage::Kind::Gain) {
      if (!silent) DSP_Amp(block, kBlockFrames * channels_, step.gain);
    } else if (silent) {
      if (work(step, block, kBlockFrames, kSilentInput)) {
        silent = false;
        produced = true;
      }
    } else {
      work(step, block, kBlockFrames, kInput);
      produced = true;
    }
  }
  return produced;
}
