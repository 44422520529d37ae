// The loop shared by the three DSP_AddM2S kernels: each adds a left and a
// right value per frame into an interleaved stereo destination. Internal:
// not exported.
#ifndef BLOCKDSP_BUFFERS_MONO_TO_STEREO_H
#define BLOCKDSP_BUFFERS_MONO_TO_STEREO_H

#include "buffers/sample_loop.h"
#include "buffers/vector.h"

namespace blockdsp {

// The loops of addIntoStereo from the first frame on: two vectors of frames
// (four destination vectors) per pass, then one, then single frames.
//
// The first loop counts its passes down and steps its two pointers, which
// leaves it one increment per pointer and a decrement that sets the flags
// for the branch (beside the vector work, every other scalar instruction
// takes an issue slot a shuffle or an add could have). Where the backend
// says so (kMixingFormsWholePass), it forms all four vectors of a pass
// before it stores any: the compiler cannot move the reads of the second
// vector of samples above the first stores itself (the buffers might
// overlap as far as it knows), and reading both first starts the second
// vector's multiply and shuffles before the first's adds, which keeps the
// two ports of the arithmetic busier. Otherwise each half of the pass is
// formed, added and stored in turn.
template <class VectorsAt, class FrameAt>
inline void stereoLoops(float* dst, const float* src, unsigned long frames,
                        VectorsAt vectorsAt, FrameAt frameAt) {
  // The kLanes frames of the mono samples from s, added into the two
  // destination vectors from d.
  const auto pass = [&](float* d, const float* s) {
    Vec first, second;
    vectorsAt(s, first, second);
    const Vec d0 = accumulate(load(d), first);
    const Vec d1 = accumulate(load(d + kLanes), second);
    store(d, d0);
    store(d + kLanes, d1);
  };
  const unsigned long pairs = frames / (2 * kLanes);
  {
    float* d = dst;
    const float* s = src;
    for (unsigned long n = pairs; n != 0; --n) {
      if constexpr (kMixingFormsWholePass) {
        Vec v0, v1, v2, v3;
        vectorsAt(s, v0, v1);
        vectorsAt(s + kLanes, v2, v3);
        store(d, accumulate(load(d), v0));
        store(d + kLanes, accumulate(load(d + kLanes), v1));
        store(d + 2 * kLanes, accumulate(load(d + 2 * kLanes), v2));
        store(d + 3 * kLanes, accumulate(load(d + 3 * kLanes), v3));
      } else {
        pass(d, s);
        pass(d + 2 * kLanes, s + kLanes);
      }
      d += 4 * kLanes;
      s += 2 * kLanes;
    }
  }
  unsigned long i = pairs * 2 * kLanes;
  for (; i + kLanes <= frames; i += kLanes) pass(dst + 2 * i, src + i);
  for (; i < frames; ++i) {
    float left, right;
    frameAt(src + i, left, right);
    dst[2 * i] = dst[2 * i] + left;
    dst[2 * i + 1] = dst[2 * i + 1] + right;
  }
}

// For each frame i < frames: dst[2i] += left(i), dst[2i+1] += right(i).
// vectorsAt(s, first, second) gives the values for the kLanes frames of the
// mono samples from s as two vectors laid out like the destination (left,
// right, left, ...); frameAt(s, left, right) gives one frame's two values,
// bit for bit the same. From kAlignFrom samples on, when the destination
// starts on a frame boundary of a vector, the frames before its next
// vector boundary go one at a time, so that no store splits a line.
template <class VectorsAt, class FrameAt>
inline void addIntoStereo(float* dst, const float* src, unsigned long frames,
                          VectorsAt vectorsAt, FrameAt frameAt) {
  unsigned long head = 0;
  if (BLOCKDSP_RARELY(2 * frames >= kAlignFrom)) {
    const unsigned long floats = floatsToVectorBoundary(dst);
    if (floats % 2 == 0) {
      head = floats / 2;
      stereoLoops(dst, src, head, vectorsAt, frameAt);
    }
  }
  stereoLoops(dst + 2 * head, src + head, frames - head, vectorsAt, frameAt);
}

}  // namespace blockdsp

#endif
