/*
 * Feeds a signal to a hosted filter the way a host would: each block is copied into guarded
 * buffers, run, and its result appended to the output. One set of buffers serves the full-size
 * blocks and a second, of exactly the remainder's size, serves a shorter last block. The layout
 * only decides which buffer each output pointer refers to. Memory around the blocks is checked
 * once, after the whole signal has run.
 */
#include "host_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "guarded_buffer.h"

namespace plugin_test {

using guarded::Access;
using guarded::GuardedBuffer;

const char* buffersName(Buffers buffers) {
  switch (buffers) {
    case Buffers::Separate:
      return "separate";
    case Buffers::InPlace:
      return "in place";
    case Buffers::Crossed:
      return "crossed";
  }
  return "?";
}

namespace {

// The guarded buffers of one block size: an input and an output per channel.
struct BlockBuffers {
  std::vector<std::unique_ptr<GuardedBuffer>> in, out;
  BlockBuffers(int channels, unsigned long frames) {
    for (int c = 0; c < channels; ++c) {
      in.push_back(std::make_unique<GuardedBuffer>(frames));
      out.push_back(std::make_unique<GuardedBuffer>(frames));
    }
  }
};

}  // namespace

Channels runInBlocks(plugin_host::HostedFilter& filter, const Channels& input,
                     unsigned long blockFrames, Buffers buffers,
                     const BeforeBlock& beforeBlock) {
  const int channels = static_cast<int>(input.size());
  // The first channel's length counts for all, so the channels must be equally long, and there
  // must be one or two of them.
  const unsigned long frames = input[0].size();
  Channels output(channels, std::vector<float>(frames));
  BlockBuffers full(channels, blockFrames);
  std::unique_ptr<BlockBuffers> last;
  // For example, 12000 frames in blocks of 256 make 46 full blocks and one of 224. Reusing the
  // 256-frame buffers for that one would let an overrun of up to 32 frames go unnoticed. A block
  // size of zero is not allowed.
  if (frames % blockFrames != 0) {
    last = std::make_unique<BlockBuffers>(channels, frames % blockFrames);
  }
  for (unsigned long at = 0; at < frames; at += blockFrames) {
    const unsigned long n = std::min(blockFrames, frames - at);
    BlockBuffers& b = n == blockFrames ? full : *last;
    const float* ins[2] = {nullptr, nullptr};
    float* outs[2] = {nullptr, nullptr};
    for (int c = 0; c < channels; ++c) {
      // Needed for every block, since the in-place and crossed layouts leave the previous output
      // in these buffers.
      std::copy_n(input[c].begin() + at, n, b.in[c]->data());
      ins[c] = b.in[c]->data();
      switch (buffers) {
        case Buffers::Separate:
          outs[c] = b.out[c]->data();
          break;
        case Buffers::InPlace:
          outs[c] = b.in[c]->data();
          break;
        case Buffers::Crossed:
          outs[c] = b.in[(c + 1) % channels]->data();
          break;
      }
    }
    if (beforeBlock) beforeBlock(at);
    // Only this layout can protect its inputs, because the others write their outputs there. Write
    // access must return before the next block is copied in.
    if (buffers == Buffers::Separate) {
      for (int c = 0; c < channels; ++c) b.in[c]->setAccess(Access::ReadOnly);
    }
    filter.run(ins, outs, n);
    if (buffers == Buffers::Separate) {
      for (int c = 0; c < channels; ++c) b.in[c]->setAccess(Access::ReadWrite);
    }
    for (int c = 0; c < channels; ++c) {
      std::copy_n(outs[c], n, output[c].begin() + at);
    }
  }
  // The canaries keep any stray write, so one look at the end finds it.
  for (BlockBuffers* b : {&full, last.get()}) {
    // There is no second set when the signal divides evenly into blocks.
    if (b == nullptr) continue;
    for (int c = 0; c < channels; ++c) {
      EXPECT_TRUE(b->in[c]->outsideIntact() && b->out[c]->outsideIntact())
          << "the plugin wrote outside a block";
    }
  }
  return output;
}

// Advances the caller's generator, so a seed gives the same signals only if the calls keep their
// order and sizes.
Channels noise(int channels, unsigned long frames, std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Channels signal(channels, std::vector<float>(frames));
  for (auto& channel : signal) {
    for (float& sample : channel) sample = unit(rng);
  }
  return signal;
}

}  // namespace plugin_test
