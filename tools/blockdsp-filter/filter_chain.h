// The processing steps of one run, applied block by block to mono or
// interleaved stereo samples through the library.
#ifndef BLOCKDSP_FILTER_FILTER_CHAIN_H
#define BLOCKDSP_FILTER_FILTER_CHAIN_H

#include <blockdsp.h>

#include <vector>

#include "options.h"

class FilterChain {
 public:
  // The library's longest useful call with input: a longer one ends with
  // the history cleared, which would put a transient at every block edge.
  static constexpr unsigned long kBlockFrames = DSP_BW_TAIL_FRAMES;

  // Sets the library's sample rate and designs every filter stage.
  FilterChain(const std::vector<Stage>& stages, int sampleRate, int channels);

  // Runs every stage in order over `frames` (at most kBlockFrames) frames of
  // input, in place.
  void process(float* block, unsigned long frames);

  // Fills `block` (kBlockFrames frames) with the next stretch of ring-out
  // once the input has ended, by running silence as input through every
  // stage, so that it continues the output without a seam. Returns false,
  // leaving nothing to write, once the chain's output and every filter's
  // ring-out (its output over the block and the amplitude its history
  // still holds, times the gains after it) lie below `floor`.
  bool ringOut(float* block, float floor);

 private:
  struct Step {
    Stage::Kind kind;
    CBWState state;  // filters only
    float gain;      // linear, gain stages only
  };
  bool work(Step& step, float* block, unsigned long frames, int mode);
  float peak(const float* block) const;

  std::vector<Step> steps_;
  int channels_;
};

#endif  // BLOCKDSP_FILTER_FILTER_CHAIN_H
