#include "filter_chain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// DSP_BW_Work / DSP_BW_WorkStereo mode: the buffer holds input, and the
// output overwrites it.
constexpr int kInput = DSP_BW_INPUT | DSP_BW_OUTPUT;

// The amplitude of what a filter's history still holds with silent input
// from here on. With complex poles r e^(+-j theta) the ring-out is
// A r^n cos(n theta + phi), and A follows from the last two outputs; with
// real poles it is a sum of two decaying exponentials, bounded here by the
// larger output.
double freeAmplitude(const CBWState& state, int channel) {
  const double b1 = state.b1;
  const double b2 = state.b2;
  const double y1 = state.hist[channel].y1;
  const double y2 = state.hist[channel].y2;
  const double discriminant = 4.0 * b2 - b1 * b1;
  if (discriminant > 0.0) {
    const double r = std::sqrt(b2);
    const double cosine = -b1 / (2.0 * r);
    const double sine2 = discriminant / (4.0 * b2);
    const double v = r * y2;
    return std::sqrt(
        std::max(0.0, (y1 * y1 - 2.0 * y1 * v * cosine + v * v) / sine2));
  }
  return std::max(std::fabs(y1), std::fabs(y2));
}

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
        step.gain = linearGain(stage.first);
        break;
    }
    // A silent history: an empty input has no ring-out either.
    DSP_BW_Reset(step.state);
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

float FilterChain::peak(const float* block) const {
  float largest = 0.0f;
  for (unsigned long i = 0; i < kBlockFrames * channels_; ++i) {
    largest = std::max(largest, std::fabs(block[i]));
  }
  return largest;
}

bool FilterChain::ringOut(float* block, float floor) {
  DSP_Zero(block, kBlockFrames * channels_);
  // The largest level, already scaled by the gains that follow, that any
  // stage may still pass on.
  std::vector<double> levels;
  for (Step& step : steps_) {
    if (step.kind == Stage::Kind::Gain) {
      DSP_Amp(block, kBlockFrames * channels_, step.gain);
      for (double& level : levels) level *= std::fabs(step.gain);
    } else {
      work(step, block, kBlockFrames, kInput);
      double level = peak(block);
      for (int c = 0; c < channels_; ++c) {
        level = std::max(level, freeAmplitude(step.state, c));
      }
      levels.push_back(level);
    }
  }
  levels.push_back(peak(block));
  for (const double level : levels) {
    if (!(level < floor)) return true;
  }
  return false;
}
