// Runs one call of a filter mode in chunks, each on the fast loop
// (fast_biquad.h) first. A chunk that fails its check is redone on the
// exact path from the history it started with and, in mode 3, from the
// copy of its input that the fast loop saved as it overwrote it. So the
// results are always the exact path's, and memory stays bounded for a call
// of any length: the save area holds one chunk, on the stack. Internal:
// not exported.
#ifndef BLOCKDSP_FILTERS_CHECKED_RUN_H
#define BLOCKDSP_FILTERS_CHECKED_RUN_H

#include "filters/instruction_set.h"

#if BLOCKDSP_FILTER_PAIRS

#include <cstring>

#include "blockdsp.h"
#include "filters/biquad_pair.h"
#include "filters/fast_biquad.h"
#include "filters/float_rounding.h"

namespace blockdsp {

// Frames per chunk: small enough that a redo costs little and the save
// area is small, large enough that the check's cost per chunk vanishes.
constexpr unsigned long kChunkFrames = 64;

// Whether a channel's history is made of zeros and finite floats of at
// least 2^-96 in magnitude only (the fast loop's history is made only from
// such a one, whose values it gives back bit for bit). A history holding a
// NaN, an infinity or a subnormal tends to keep producing outputs that fail
// the check, and one below 2^-96 is ringing out close to the subnormal
// range, which its zero crossings reach first: such chunks go straight to
// the exact path instead of being run twice. This only picks the path.
inline bool plainHistory(const CBWState::Channel& ch) {
  float v[4] = {ch.x1, ch.x2, ch.y1, ch.y2};
  Words bits;
  std::memcpy(&bits, v, sizeof bits);
  const Words magnitude = bitsAnd(bits, splat32(0x7FFFFFFF));
  const Words zero = equal32(magnitude, zeroWords());
  constexpr int kSmallest = 0x0F800000;  // 2^-96
  const Words large = bitsAnd(greater32(magnitude, splat32(kSmallest - 1)),
                              less32(magnitude, splat32(0x7F800000)));
  return byteMask(bitsOr(zero, large)) == 0xFFFF;
}

template <int Channels>
bool plainHistories(const CBWState::Channel* ch) {
  for (int c = 0; c < Channels; ++c) {
    if (!plainHistory(ch[c])) return false;
  }
  return true;
}

// Where the frames from `done` on start. Mode 0 may be given no buffer at
// all: no pointer is formed from it.
template <int Mode, int Channels>
float* blockAt(float* buffer, unsigned long done) {
  return Mode == 0 ? nullptr : buffer + done * Channels;
}

// Filters `frames` frames of `buffer` (Channels interleaved samples per
// frame) with the histories in state.hist. exactChunk(history, in, out, n)
// runs n frames on the exact path, reading from `in` (when the mode reads)
// and writing to `out` (when it writes), and updates the history.
// Fast says whether to use the fast loop at all (tests set it where the
// copy would not).
template <int Mode, int Channels, bool Fast = kFastLoop, class ExactChunk>
void runChecked(CBWState& state, float* buffer, unsigned long frames,
                ExactChunk exactChunk) {
  const PairCoefficients c(state);
  CBWState::Channel history[Channels];
  for (int ch = 0; ch < Channels; ++ch) history[ch] = state.hist[ch];
  unsigned long done = 0;
  // The fast loop rounds to nearest; under any other rounding mode the
  // whole call takes the exact path, which follows the caller's mode.
  if (Fast && roundsToNearest() && plainHistories<Channels>(history)) {
    // h holds the history in registers while the chunks pass; `history`
    // gets a copy after each, so that it always holds the history at the
    // start of the next chunk, for a redo. h is only ever made from a plain
    // history, which it gives back bit for bit.
    FastHistory h(history, Channels);
    float saved[Mode == 3 ? kChunkFrames * Channels : 1];
    while (done < frames) {
      const unsigned long left = frames - done;
      const unsigned long n = left < kChunkFrames ? left : kChunkFrames;
      float* block = blockAt<Mode, Channels>(buffer, done);
      const bool passed =
          fastBiquadBlock<Mode, Channels>(c, h, block, block, saved, n);
      if (passed) {
        h.storeTo(history, Channels);
      } else {
        exactChunk(history, Mode == 3 ? saved : block, block, n);
      }
      done += n;
      // A history that is no longer plain leaves the rest of the call to
      // the exact path; a passing failure (a tie, one huge output) does not.
      if (!plainHistories<Channels>(history)) break;
      if (!passed) h = FastHistory(history, Channels);
    }
  }
  if (done < frames) {
    float* rest = blockAt<Mode, Channels>(buffer, done);
    exactChunk(history, rest, rest, frames - done);
  }
  for (int ch = 0; ch < Channels; ++ch) state.hist[ch] = history[ch];
}

}  // namespace blockdsp

#endif  // BLOCKDSP_FILTER_PAIRS
#endif
