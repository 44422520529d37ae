/*
 * Scalar loops for the filters and the buffer operations, one element at a time. Both filter entry
 * points ask tailStart whether to run, pass each sample through step, then advance tailFrames and
 * clear the history once the count exceeds DSP_BW_TAIL_FRAMES. The record carries history and
 * count from call to call, so successive blocks of a stream need the same one. The buffer loops
 * keep no state.
 */
#include "plain_loops.h"

namespace plain {
namespace {

// One sample through one channel, straight from the record's fields, summed
// in the order the library's results are specified in (as the test suite's
// scalar model sums): the feed-forward terms, then the older output, then
// the newer one; a silent input's term left out altogether.
float step(const CBWState& s, CBWState::Channel& h, float x, int mode) {
  const double a0 = s.a0, a1 = s.a1, a2 = s.a2, b1 = s.b1, b2 = s.b2;
  double y;
  if (mode & DSP_BW_INPUT) {
    y = (((a0 * x + a1 * h.x1) + a2 * h.x2) - b2 * h.y2) - b1 * h.y1;
  } else {
    y = ((a1 * h.x1 + a2 * h.x2) - b2 * h.y2) - b1 * h.y1;
  }
  // The older slots are filled first; the other order would lose the previous sample.
  h.x2 = h.x1;
  h.x1 = x;
  h.y2 = h.y1;
  // The sum is formed in double, but the recursion feeds back the value rounded to float, the same
  // one the caller gets.
  h.y1 = static_cast<float>(y);
  return h.y1;
}

// Input restarts the count, so such a call always runs. With a 256-frame tail, a 256-frame input
// block leaves 256, one silent block still runs and leaves 512, and the next is refused with the
// buffer untouched.
bool tailStart(CBWState& s, int mode) {
  if (mode & DSP_BW_INPUT) {
    s.tailFrames = 0;
    return true;
  }
  return s.tailFrames <= DSP_BW_TAIL_FRAMES;
}

void clear(CBWState::Channel& h) { h.x1 = h.x2 = h.y1 = h.y2 = 0.0f; }

}  // namespace

bool work(CBWState& s, float* buffer, unsigned long frames, int mode) {
  if (!tailStart(s, mode)) return false;
  // Any other mode processes no samples, yet its frames still count towards the tail.
  if (mode >= 0 && mode <= 3) {
    for (unsigned long i = 0; i < frames; ++i) {
      const float x = (mode & DSP_BW_INPUT) ? buffer[i] : 0.0f;
      const float y = step(s, s.hist[0], x, mode);
      // Without the output flag the history still advances but the buffer keeps its contents.
      if (mode & DSP_BW_OUTPUT) buffer[i] = y;
    }
  }
  s.tailFrames += static_cast<int>(frames);
  if (s.tailFrames > DSP_BW_TAIL_FRAMES) clear(s.hist[0]);
  return true;
}

bool workStereo(CBWState& s, float* buffer, unsigned long frames, int mode) {
  if (!tailStart(s, mode)) return false;
  if (mode >= 0 && mode <= 3) {
    for (unsigned long i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        const float x = (mode & DSP_BW_INPUT) ? buffer[2 * i + c] : 0.0f;
        const float y = step(s, s.hist[c], x, mode);
        if (mode & DSP_BW_OUTPUT) buffer[2 * i + c] = y;
      }
    }
  }
  s.tailFrames += static_cast<int>(frames);
  if (s.tailFrames > DSP_BW_TAIL_FRAMES) {
    clear(s.hist[0]);
    clear(s.hist[1]);
  }
  return true;
}

void zero(float* buffer, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) buffer[i] = 0.0f;
}
void copy(float* dst, const float* src, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) dst[i] = src[i];
}
void copy(float* dst, const float* src, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) dst[i] = src[i] * gain;
}
void add(float* dst, const float* src, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) dst[i] = dst[i] + src[i];
}
void add(float* dst, const float* src, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) dst[i] = dst[i] + src[i] * gain;
}
void amp(float* buffer, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) buffer[i] = buffer[i] * gain;
}
void addM2S(float* dst, const float* src, unsigned long frames) {
  // Mono frame i lands in interleaved elements 2i and 2i + 1, so dst holds twice `frames` floats.
  for (unsigned long i = 0; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i];
    dst[2 * i + 1] = dst[2 * i + 1] + src[i];
  }
}
void addM2S(float* dst, const float* src, unsigned long frames, float gain) {
  for (unsigned long i = 0; i < frames; ++i) {
    const float p = src[i] * gain;
    dst[2 * i] = dst[2 * i] + p;
    dst[2 * i + 1] = dst[2 * i + 1] + p;
  }
}
void addM2S(float* dst, const float* src, unsigned long frames, float left,
            float right) {
  for (unsigned long i = 0; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i] * left;
    dst[2 * i + 1] = dst[2 * i + 1] + src[i] * right;
  }
}
void addS2S(float* dst, const float* src, unsigned long frames, float gain) {
  // One gain serves both channels, so the interleaved data is walked as 2 * frames plain samples.
  for (unsigned long i = 0; i < 2 * frames; ++i) {
    dst[i] = dst[i] + src[i] * gain;
  }
}

}  // namespace plain
