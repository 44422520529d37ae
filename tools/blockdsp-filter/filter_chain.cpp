/*
 * Turns a list of stages into steps and runs them over planar copies of interleaved audio. The
 * constructor sets the library's sample rate before it designs the filters, and gives each channel
 * its own state and gate. process() and ringOut() both go through runChannel(), so histories and
 * gates carry over from block to block, and the ring-out resumes where the last process() call
 * stopped.
 */
#include "filter_chain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "design.h"

namespace {

float peak(const float* samples, unsigned long n) {
  float largest = 0.0f;
  for (unsigned long i = 0; i < n; ++i) {
    // A NaN sample leaves `largest` as it was, because std::max keeps its first argument when the
    // comparison is false.
    largest = std::max(largest, std::fabs(samples[i]));
  }
  return largest;
}

}  // namespace

FilterChain::FilterChain(const std::vector<Stage>& stages, int sampleRate,
                         int channels, double silenceFloor)
    : channels_(channels), planar_(kBlockFrames * channels) {
  DSP_Init(sampleRate);
  for (const Stage& stage : stages) {
    Step step{stage.gain, 1.0f, {}, {}};
    if (stage.gain) {
      step.factor = linearGain(stage.first);
    } else {
      CBWState state;
      frontend::designStored(state, stage.filter,
                             static_cast<float>(stage.first),
                             static_cast<float>(stage.second));
      // A silent history: an empty input has no ring-out either.
      DSP_BW_Reset(state);
      // One design serves all channels; each copy then gathers a history of its own.
      step.states.assign(channels, state);
      step.gates.assign(channels, frontend::SilenceGate(silenceFloor));
    }
    steps_.push_back(step);
  }
}

void FilterChain::runChannel(int channel, unsigned long frames,
                             std::vector<double>* levels) {
  float* samples = &planar_[channel * kBlockFrames];
  std::size_t filter = 0;
  for (Step& step : steps_) {
    if (step.gain) {
      DSP_Amp(samples, frames, step.factor);
      if (levels != nullptr) {
        // Only filters already passed are scaled. With lowpass, gain 0.5, highpass, a lowpass
        // level of 0.2 becomes 0.1, and the highpass sets its own level later.
        for (std::size_t i = 0; i < filter; ++i) {
          (*levels)[i] *= std::fabs(step.factor);
        }
      }
      continue;
    }
    CBWState& state = step.states[channel];
    frontend::runGated(step.gates[channel], state, samples, frames, 1);
    if (levels != nullptr) {
      const double level = std::max<double>(
          peak(samples, frames),
          frontend::ringBound(state.b1, state.b2, state.hist[0].y1,
                              state.hist[0].y2));
      (*levels)[filter] = level;
    }
    ++filter;
  }
}

void FilterChain::process(float* block, unsigned long frames) {
  for (int c = 0; c < channels_; ++c) {
    float* samples = &planar_[c * kBlockFrames];
    for (unsigned long i = 0; i < frames; ++i) {
      samples[i] = block[i * channels_ + c];
    }
    runChannel(c, frames, nullptr);
    for (unsigned long i = 0; i < frames; ++i) {
      block[i * channels_ + c] = samples[i];
    }
  }
}

bool FilterChain::ringOut(float* block, float floor) {
  std::size_t filters = 0;
  for (const Step& step : steps_) filters += step.gain ? 0 : 1;
  // The largest level, already scaled by the gains that follow, that any
  // stage of any channel may still pass on; the last is the output's.
  std::vector<double> levels(filters, 0.0);
  std::vector<double> channelLevels(filters);
  double output = 0.0;
  for (int c = 0; c < channels_; ++c) {
    float* samples = &planar_[c * kBlockFrames];
    // The buffer still holds the previous block's output, so it must be zeroed to serve as silent
    // input.
    std::fill(samples, samples + kBlockFrames, 0.0f);
    std::fill(channelLevels.begin(), channelLevels.end(), 0.0);
    runChannel(c, kBlockFrames, &channelLevels);
    for (std::size_t i = 0; i < filters; ++i) {
      levels[i] = std::max(levels[i], channelLevels[i]);
    }
    output = std::max<double>(output, peak(samples, kBlockFrames));
    for (unsigned long i = 0; i < kBlockFrames; ++i) {
      block[i * channels_ + c] = samples[i];
    }
  }
  for (const double level : levels) {
    // One filter still at or above the floor keeps the tail going, even if this block's output is
    // already quiet.
    if (!(level < floor)) return true;
  }
  return !(output < floor);
}
