// Runs a hosted filter over a whole signal in host blocks, as a host's
// audio loop does, with each block in buffers that end at a guard page.
#ifndef BLOCKDSP_TESTS_PLUGINS_HOST_RUN_H
#define BLOCKDSP_TESTS_PLUGINS_HOST_RUN_H

#include <functional>
#include <random>
#include <vector>

#include "model_render.h"
#include "plugin_host.h"

namespace plugin_test {

// How the host lays out the audio buffers of one block.
enum class Buffers {
  Separate,  // inputs and outputs apart; inputs read-only while it runs
  InPlace,   // each output is its own channel's input buffer
  Crossed,   // stereo: each output is the other channel's input buffer
};
const char* buffersName(Buffers buffers);

// Called before each block with the frame the block starts at.
using BeforeBlock = std::function<void(unsigned long frame)>;

// Runs `filter` (already activated) over `input` in blocks of `blockFrames`
// (the last one shorter). Returns the output, or fails the current test
// when the plugin touched memory outside the blocks it was given.
Channels runInBlocks(plugin_host::HostedFilter& filter, const Channels& input,
                     unsigned long blockFrames, Buffers buffers,
                     const BeforeBlock& beforeBlock = nullptr);

// Audio-range noise: uniform in [-1, 1).
Channels noise(int channels, unsigned long frames, std::mt19937& rng);

}  // namespace plugin_test

#endif  // BLOCKDSP_TESTS_PLUGINS_HOST_RUN_H
