// The loops shared by the three DSP_AddM2S kernels: each adds a left and a
// right value per frame into an interleaved stereo destination. Internal:
// not exported.
#ifndef BLOCKDSP_BUFFERS_MONO_TO_STEREO_H
#define BLOCKDSP_BUFFERS_MONO_TO_STEREO_H

#include <type_traits>

#include "buffers/sample_loop.h"
#include "buffers/vector.h"

namespace blockdsp {

// The kLanes frames of the backend L's vector of mono samples at src,
// added into the two destination vectors at dst.
template <class L, class VectorsAt>
inline void stereoVector(float* dst, const float* src, VectorsAt vectorsAt) {
  using Vec = typename L::Vec;
  Vec first, second;
  vectorsAt(L{}, src, first, second);
  const Vec d0 = L::accumulate(L::load(dst), first);
  const Vec d1 = L::accumulate(L::load(dst + L::kLanes), second);
  L::store(dst, d0);
  L::store(dst + L::kLanes, d1);
}

// The passes of addIntoStereo over two vectors of frames (four destination
// vectors) each, `pairs` of them, for the backend L.
//
// The loop counts its passes down and steps its two pointers, which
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
template <class L, class VectorsAt>
inline void stereoPairs(float* dst, const float* src, unsigned long pairs,
                        VectorsAt vectorsAt) {
  constexpr unsigned long kLanes = L::kLanes;
  using Vec = typename L::Vec;
  float* d = dst;
  const float* s = src;
  for (unsigned long n = pairs; n != 0; --n) {
    if constexpr (L::kMixingFormsWholePass) {
      Vec v0, v1, v2, v3;
      vectorsAt(L{}, s, v0, v1);
      vectorsAt(L{}, s + kLanes, v2, v3);
      L::store(d, L::accumulate(L::load(d), v0));
      L::store(d + kLanes, L::accumulate(L::load(d + kLanes), v1));
      L::store(d + 2 * kLanes, L::accumulate(L::load(d + 2 * kLanes), v2));
      L::store(d + 3 * kLanes, L::accumulate(L::load(d + 3 * kLanes), v3));
    } else {
      stereoVector<L>(d, s, vectorsAt);
      stereoVector<L>(d + 2 * kLanes, s + kLanes, vectorsAt);
    }
    d += 4 * kLanes;
    s += 2 * kLanes;
  }
}

// The loops of addIntoStereo from the first frame on, for the backend L:
// two vectors of frames per pass, then one, then single frames. Where L has
// a Narrow, one of its vectors takes four of the single frames, and the
// frames after the passes are straight-line code that a block filling its
// passes (as hosts' blocks of 2^k frames do) leaves after one compare: a
// short block goes through it alone, and a loop there would put the padding
// that aligns it in the path of every such call.
template <class L, class VectorsAt, class FrameAt>
inline void stereoLoops(float* dst, const float* src, unsigned long frames,
                        VectorsAt vectorsAt, FrameAt frameAt) {
  constexpr unsigned long kLanes = L::kLanes;
  const unsigned long pairs = frames / (2 * kLanes);
  stereoPairs<L>(dst, src, pairs, vectorsAt);
  unsigned long i = pairs * 2 * kLanes;
  if constexpr (std::is_void_v<typename L::Narrow>) {
    for (; i + kLanes <= frames; i += kLanes) {
      stereoVector<L>(dst + 2 * i, src + i, vectorsAt);
    }
    // Fewer than kLanes frames are left: said, so that the compiler
    // unrolls the loop over them instead of vectorising it with a frame and
    // checks of its own.
    BLOCKDSP_ASSUME(frames - i < kLanes);
  } else {
    using N = typename L::Narrow;
    if (i == frames) return;
    if (frames - i >= kLanes) {
      stereoVector<L>(dst + 2 * i, src + i, vectorsAt);
      i += kLanes;
      if (i == frames) return;
    }
    BLOCKDSP_ASSUME(frames - i < kLanes);
    if (frames - i >= N::kLanes) {
      stereoVector<N>(dst + 2 * i, src + i, vectorsAt);
      i += N::kLanes;
    }
    BLOCKDSP_ASSUME(frames - i < N::kLanes);
  }
  for (; i < frames; ++i) {
    float left, right;
    frameAt(src + i, left, right);
    dst[2 * i] = dst[2 * i] + left;
    dst[2 * i + 1] = dst[2 * i + 1] + right;
  }
}

// The frames of a block from its first on, for the backend L: its own
// loops; or, where L has a Half, L's passes and then the Half's loops for
// the remainder, so that no more frames go one at a time than in the
// Half's own loops.
template <class L, class VectorsAt, class FrameAt>
inline void blockStereoLoops(float* dst, const float* src, unsigned long frames,
                             VectorsAt vectorsAt, FrameAt frameAt) {
  if constexpr (std::is_void_v<typename L::Half>) {
    stereoLoops<L>(dst, src, frames, vectorsAt, frameAt);
  } else {
    const unsigned long pairs = frames / (2 * L::kLanes);
    stereoPairs<L>(dst, src, pairs, vectorsAt);
    const unsigned long done = pairs * 2 * L::kLanes;
    stereoLoops<typename L::Half>(dst + 2 * done, src + done, frames - done,
                                  vectorsAt, frameAt);
  }
}

// For each frame i < frames: dst[2i] += left(i), dst[2i+1] += right(i).
// vectorsAt(l, s, first, second), l a backend L, gives the values for the
// L::kLanes frames of the mono samples from s as two vectors laid out like
// the destination (left, right, left, ...); frameAt(s, left, right) gives
// one frame's two values, bit for bit the same. From kAlignFrom samples on,
// when the destination starts on a frame boundary of a vector, the frames
// before its next vector boundary go first, so that no store splits a line.
template <class L, class VectorsAt, class FrameAt>
inline void addIntoStereo(float* dst, const float* src, unsigned long frames,
                          VectorsAt vectorsAt, FrameAt frameAt) {
  unsigned long head = 0;
  if (aligns<L> && BLOCKDSP_RARELY(2 * frames >= kAlignFrom<L>)) {
    const unsigned long floats = floatsToVectorBoundary<L>(dst);
    if (floats % 2 == 0) {
      head = floats / 2;
      if constexpr (std::is_void_v<typename L::Half>) {
        stereoLoops<L>(dst, src, head, vectorsAt, frameAt);
      } else {
        stereoLoops<typename L::Half>(dst, src, head, vectorsAt, frameAt);
      }
    }
  }
  blockStereoLoops<L>(dst + 2 * head, src + head, frames - head, vectorsAt,
                      frameAt);
}

// What the three kernels share for withLanes. A destination off the wide
// vectors' frame boundary (an odd float from it) cannot be aligned by
// whole frames: then each wide store splits a line, against every other
// one of the Half's, and the Half's loops keep such blocks up to four
// times the alignment count (docs/performance.md).
struct StereoKernel {
  template <class... Gains>
  static bool wideSuits(float* dst, const float*, unsigned long frames,
                        Gains...) {
    return floatsToVectorBoundary<Lanes>(dst) % 2 == 0 ||
           2 * frames >= 4 * kAlignFrom<Lanes>;
  }
};

}  // namespace blockdsp

#endif
