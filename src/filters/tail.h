// The ring-out rule shared by the mono and stereo processing functions.
// Internal: not exported.
#ifndef BLOCKDSP_FILTERS_TAIL_H
#define BLOCKDSP_FILTERS_TAIL_H

#include "blockdsp.h"

namespace blockdsp {

// How many frames after the start of the last block with input a filter
// keeps ringing before its history is cleared.
constexpr int kTailFrames = DSP_BW_TAIL_FRAMES;

// Start of a call: a block with input (mode bit 0) restarts the count; a
// silent block after an ended tail must do nothing. Returns whether to run.
inline bool tailAllowsRun(CBWState& state, int mode) {
  if (mode & DSP_BW_INPUT) {
    state.tailFrames = 0;
    return true;
  }
  return state.tailFrames <= kTailFrames;
}

// End of a call: counts its frames and reports whether the tail has now
// ended, in which case the caller clears the history it used. The sum wraps
// rather than overflowing; callers keep counts far below that.
inline bool tailEndsAfter(CBWState& state, unsigned long frames) {
  const unsigned count =
      static_cast<unsigned>(state.tailFrames) + static_cast<unsigned>(frames);
  state.tailFrames = static_cast<int>(count);
  return state.tailFrames > kTailFrames;
}

inline void clearChannel(CBWState::Channel& ch) {
  ch.x1 = 0.0f;
  ch.x2 = 0.0f;
  ch.y1 = 0.0f;
  ch.y2 = 0.0f;
}

}  // namespace blockdsp

#endif
