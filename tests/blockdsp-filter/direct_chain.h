// The library run directly over a chain of command-line stages, as a host
// would: the model blockdsp-filter's output is compared with.
#ifndef BLOCKDSP_FILTER_TESTS_DIRECT_CHAIN_H
#define BLOCKDSP_FILTER_TESTS_DIRECT_CHAIN_H

#include <blockdsp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound_files.h"

// One option of a chain with its values, as given on the command line.
struct Step {
  std::string option;
  std::vector<float> values;  // exactly representable, printed losslessly
};

// "in.wav out.wav" and the chain's options, with --tail if `tail`.
std::vector<std::string> commandLine(const std::vector<Step>& chain, bool tail);

// Every stage over every block of at most 256 frames in chain order; the
// ring-out is silence as input through the whole chain.
class DirectChain {
 public:
  DirectChain(const std::vector<Step>& chain, int sampleRate, int channels);
  // Filters `samples` (a whole number of frames) in place, in blocks.
  void run(std::vector<float>& samples);
  // The next `frames` frames of ring-out: silence as input.
  std::vector<float> silence(std::size_t frames);

 private:
  std::vector<Step> chain_;
  int channels_;
  std::vector<CBWState> states_;
};

// `in` filtered by `chain`, followed by `tailFrames` frames of ring-out in
// blocks of 256 frames.
std::vector<float> filterDirectly(const Sound& in,
                                  const std::vector<Step>& chain,
                                  long tailFrames);

// The bit patterns of the samples, for exact comparisons.
std::vector<std::uint32_t> bits(const std::vector<float>& samples);

#endif  // BLOCKDSP_FILTER_TESTS_DIRECT_CHAIN_H
