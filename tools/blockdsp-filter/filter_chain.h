// The processing steps of one run, applied block by block through the
// library to interleaved samples of any number of channels: every channel
// is a chain of its own (its own filter records, its own silence gate), so
// each comes out exactly as if it had been filtered alone.
#ifndef BLOCKDSP_FILTER_FILTER_CHAIN_H
#define BLOCKDSP_FILTER_FILTER_CHAIN_H

#include <blockdsp.h>

#include <vector>

#include "options.h"
#include "ring_out.h"

class FilterChain {
 public:
  // The library's longest useful call with input: a longer one ends with
  // the history cleared, which would put a transient at every block edge.
  static constexpr unsigned long kBlockFrames = DSP_BW_TAIL_FRAMES;

  // Sets the library's sample rate and designs every filter stage for each
  // of `channels` channels. `silenceFloor`: the level below which the
  // output holds nothing (see process()).
  FilterChain(const std::vector<Stage>& stages, int sampleRate, int channels,
              double silenceFloor);

  // Runs every stage in order over `frames` (at most kBlockFrames) frames
  // of interleaved input, in place.
  //
  // Silence: every filter stage of every channel runs through a gate of
  // its own (frontend::SilenceGate, with the rule of ring_out.h): once its
  // own input (the output of the stages before it) is silent and its exact
  // ring-out has fallen below the floor, it is run as silent input (the
  // library's mode 2), and the library's tail rule clears its history
  // within 256 frames. The first stage falls silent first, and the next
  // one sees silence from then on. Until the first stage's gate acts, the
  // output is bit for bit what the library gives with input (mode 3).
  void process(float* block, unsigned long frames);

  // Fills `block` (kBlockFrames frames) with the next stretch of ring-out
  // once the input has ended, by running silence through every stage as
  // process() does, so that it continues the output without a seam.
  // Returns false, leaving nothing to write, once the chain's output and
  // every filter's ring-out (its output over the block and the
  // frontend::ringBound of its history, times the gains after it) lie below
  // `floor` on every channel.
  bool ringOut(float* block, float floor);

 private:
  struct Step {
    bool gain;
    float factor;                              // linear, gain stages only
    std::vector<CBWState> states;              // filters only: one per channel
    std::vector<frontend::SilenceGate> gates;  // likewise
  };
  // Runs the chain of `channel` over its planar buffer; `levels`, when
  // given, gets each filter's ring-out level (ringOut()).
  void runChannel(int channel, unsigned long frames,
                  std::vector<double>* levels);

  std::vector<Step> steps_;
  int channels_;
  std::vector<float> planar_;  // kBlockFrames samples per channel
};

#endif  // BLOCKDSP_FILTER_FILTER_CHAIN_H
