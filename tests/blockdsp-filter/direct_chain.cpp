/*
 * Builds the tool's command line from a list of steps and runs the same steps through the library
 * in this process, so that the two results can be compared. The constructor prepares one filter
 * state per step, run passes samples through the steps block by block, and silence sends zeros
 * through the same states. The states carry over from call to call, so the input has to go through
 * run before silence is asked for the tail, as filterDirectly does.
 */
#include "direct_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::vector<std::string> commandLine(const std::vector<Step>& chain,
                                     bool tail) {
  std::vector<std::string> args{"in.wav", "out.wav"};
  for (const Step& step : chain) {
    args.push_back(step.option);
    for (float v : step.values) args.push_back(std::to_string(v));
  }
  if (tail) args.push_back("--tail");
  return args;
}

DirectChain::DirectChain(const std::vector<Step>& chain, int sampleRate,
                         int channels)
    : chain_(chain), channels_(channels), states_(chain.size()) {
  // The rate is passed here alone and the designs below take just frequencies, so this call comes
  // first. A --gain step matches none of the designs, but its slot keeps states_ and chain_ on the
  // same index.
  DSP_Init(sampleRate);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string& option = chain[i].option;
    const std::vector<float>& v = chain[i].values;
    if (option == "--lowpass") DSP_BW_InitLowpass(states_[i], v[0]);
    if (option == "--highpass") DSP_BW_InitHighpass(states_[i], v[0]);
    if (option == "--bandpass") DSP_BW_InitBandpass(states_[i], v[0], v[1]);
    if (option == "--bandreject") {
      DSP_BW_InitBandreject(states_[i], v[0], v[1]);
    }
    DSP_BW_Reset(states_[i]);
  }
}

void DirectChain::run(std::vector<float>& samples) {
  const unsigned long frames = samples.size() / channels_;
  // The last block may be short: 600 frames run as 256, 256 and 88.
  for (unsigned long start = 0; start < frames; start += 256) {
    const unsigned long n = std::min(256ul, frames - start);
    for (std::size_t i = 0; i < chain_.size(); ++i) {
      float* block = &samples[start * channels_];
      if (chain_[i].option == "--gain") {
        // Decibels become an amplitude factor: 20 gives 10, -20 gives 0.1.
        const float gain =
            static_cast<float>(std::pow(10.0, chain_[i].values[0] / 20.0));
        DSP_Amp(block, n * channels_, gain);
      } else if (channels_ == 2) {
        DSP_BW_WorkStereo(states_[i], block, n, 3);
      } else {
        DSP_BW_Work(states_[i], block, n, 3);
      }
    }
  }
}

std::vector<float> DirectChain::silence(std::size_t frames) {
  std::vector<float> samples(frames * channels_, 0.0f);
  run(samples);
  return samples;
}

std::vector<float> filterDirectly(const Sound& in,
                                  const std::vector<Step>& chain,
                                  long tailFrames) {
  DirectChain direct(chain, in.sampleRate, in.channels);
  std::vector<float> out = in.samples;
  direct.run(out);
  // A tail of 300 frames is asked for as 256 and then 44; a tail of 0 adds nothing.
  for (long done = 0; done < tailFrames; done += 256) {
    const std::vector<float> block =
        direct.silence(std::min(256l, tailFrames - done));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

std::vector<std::uint32_t> bits(const std::vector<float>& samples) {
  std::vector<std::uint32_t> words(samples.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for a size
  // of 0.
  if (!samples.empty()) {
    std::memcpy(words.data(), samples.data(), samples.size() * sizeof(float));
  }
  return words;
}
