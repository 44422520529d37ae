// The loop of blockdsp.Filter in compiled form: a signal run through one of
// the library's filter calls in calls of at most 256 frames, as the Python
// loop over ctypes calls does, without a ctypes call per block.
//
// The module is loaded through ctypes, not imported: it has no Python
// entry point and needs no Python headers. It does not link the library;
// Python passes the address of DSP_BW_Work or DSP_BW_WorkStereo that it
// resolved itself, so every sample goes through the library's own code,
// in the same calls as the Python loop makes.
#include <cstddef>

struct CBWState;  // used only through the library's own calls
using Work = bool (*)(CBWState &, float *, unsigned long, int);

namespace {
constexpr unsigned long kBlockFrames =
    256;  // the longest call that keeps the history
constexpr int kInputOutput =
    3;  // the buffer holds input; the output overwrites it

bool silent(const float *samples, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) {
    if (samples[i] != 0.0f) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" {

// Filters `frames` frames of `samples` (`channels` interleaved samples per
// frame) in place through `work`, in mode 3 and calls of at most 256 frames.
// With `stop_at_silence` set, it stops before the first call whose samples
// are all zero (of either sign). Returns the number of frames filtered.
__attribute__((visibility("default"))) unsigned long blockdsp_loop_run(
    Work work, CBWState *state, float *samples, unsigned long frames,
    unsigned long channels, int stop_at_silence) {
  unsigned long done = 0;
  while (done < frames) {
    const unsigned long count =
        frames - done < kBlockFrames ? frames - done : kBlockFrames;
    float *block = samples + done * channels;
    if (stop_at_silence != 0 && silent(block, count * channels)) {
      break;
    }
    work(*state, block, count, kInputOutput);
    done += count;
  }
  return done;
}

// The number of frames at the start of `samples` whose samples are all
// zero.
__attribute__((visibility("default"))) unsigned long blockdsp_loop_zero_frames(
    const float *samples, unsigned long frames, unsigned long channels) {
  unsigned long frame = 0;
  while (frame < frames && silent(samples + frame * channels, channels)) {
    ++frame;
  }
  return frame;
}
}
