// The float vector the build targets and the few operations the buffer
// kernels are written in. Each kernel has one source, written over this
// layer; the instruction set is chosen here alone, by the compiler's
// predefined macros, and the kernels never test for one themselves.
//
// A backend is one header, vector_<isa>.h, that defines in namespace
// blockdsp either a struct of the members below (static), which vector.h
// names Lanes, or the members below as free functions and constants, which
// vector.h gathers into a struct Lanes of their own:
//   kLanes            floats per vector (1 for the portable backend)
//   kInlineMoveLimit  counts below it are filled and copied by the kernels'
//                     own vector loops; from it on (and always when it is 0)
//                     by memset/memcpy
//   Vec               the vector type
//   load(p), store(p, v)        kLanes floats, any alignment
//   add(a, b), mul(a, b)        lane by lane, IEEE single precision in the
//                               caller's rounding mode, exactly like the
//                               scalar operators
//   accumulate(d, x)            d + x with the bits of add(d, x); a backend
//                               may issue it on other execution units
//   kMixingFormsWholePass       whether the mixing loop forms all four
//                               destination vectors of a pass before it
//                               stores any (see mono_to_stereo.h)
//   splat(x), zeros()           every lane x, every lane +0.0f
//   doubled(s, first, second)   kLanes mono samples, each repeated for both
//                               channels: first = s0 s0 s1 s1 .., second the
//                               rest
//   panned(src, l, r, first, second)
//                               the kLanes samples s from src, s * l and
//                               s * r lane by lane, interleaved like
//                               doubled(): s0*l0 s0*r0 s1*l1 ..
// A struct backend also names Half: void, or the struct of a backend with
// half as many lanes, whose loops run the blocks too short for its own
// (see sample_loop.h); and Narrow: void, or the struct of a backend with
// half as many lanes, whose kernels run the blocks shorter than four of its
// own vectors (withLanes, sample_loop.h) and one vector of which takes four
// of the frames the mixers have left after their last whole vector (see
// mono_to_stereo.h).
// Lane arithmetic must give the bits the scalar code gives (no reassociated
// forms, and a fused form only where it provably rounds the same), so every
// sample gets the same result on any path.
//
// BLOCKDSP_WIDE_VECTORS_ON_AVX2 (a test build only) selects the 16-lane
// backend on a CPU without AVX-512: its kernels then run, lane for lane, on
// pairs of AVX2 operations, so that their logic is tested where the 16-lane
// copy cannot run. Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_VECTOR_H
#define BLOCKDSP_BUFFERS_VECTOR_H

#if defined(__AVX512F__) || defined(BLOCKDSP_WIDE_VECTORS_ON_AVX2)
#include "buffers/vector_16lane.h"
namespace blockdsp {
using Lanes = Lanes16;
}
#elif defined(__AVX__)
#include "buffers/vector_avx.h"
namespace blockdsp {
using Lanes = Lanes8;
}
#elif defined(__SSE2__) && !defined(__wasm_simd128__)
#include "buffers/vector_sse2.h"
namespace blockdsp {
using Lanes = Lanes4;
}
#else
#if defined(__wasm_simd128__)
#include "buffers/vector_wasm_simd128.h"
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include "buffers/vector_neon.h"
#else
#include "buffers/vector_portable.h"
#endif

namespace blockdsp {

// The backend's free functions and constants as a struct backend.
struct Lanes {
  static constexpr unsigned long kLanes = blockdsp::kLanes;
  static constexpr unsigned long kInlineMoveLimit = blockdsp::kInlineMoveLimit;
  static constexpr bool kMixingFormsWholePass = blockdsp::kMixingFormsWholePass;
  using Vec = blockdsp::Vec;
  using Half = void;
  using Narrow = void;

  static Vec load(const float* p) { return blockdsp::load(p); }
  static void store(float* p, Vec v) { blockdsp::store(p, v); }
  static Vec add(Vec a, Vec b) { return blockdsp::add(a, b); }
  static Vec mul(Vec a, Vec b) { return blockdsp::mul(a, b); }
  static Vec accumulate(Vec d, Vec x) { return blockdsp::accumulate(d, x); }
  static Vec splat(float x) { return blockdsp::splat(x); }
  static Vec zeros() { return blockdsp::zeros(); }
  static void doubled(Vec s, Vec& first, Vec& second) {
    blockdsp::doubled(s, first, second);
  }
  static void panned(const float* src, Vec left, Vec right, Vec& first,
                     Vec& second) {
    blockdsp::panned(src, left, right, first, second);
  }
};

}  // namespace blockdsp
#endif

#endif
