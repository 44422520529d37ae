// The WebAssembly SIMD128 backend of the vector layer (see vector.h): 4
// lanes. Included by vector.h only.
//
// WebAssembly's f32x4 add and multiply are IEEE single-precision
// operations lane by lane, rounding to nearest like its scalar ones (the
// only rounding WebAssembly has), with subnormals kept: the same bits as
// the scalar code. Only the sign and payload of a NaN result may differ
// between engines, scalar or vector alike.
#ifndef BLOCKDSP_BUFFERS_VECTOR_WASM_SIMD128_H
#define BLOCKDSP_BUFFERS_VECTOR_WASM_SIMD128_H

#include <wasm_simd128.h>

namespace blockdsp {

constexpr unsigned long kLanes = 4;
// Built with bulk memory (the toolchain file's default), memset and memcpy
// are memory.fill and memory.copy, which the engine runs natively and
// faster than 16-byte loops: always use those.
constexpr unsigned long kInlineMoveLimit = 0;
// The mixing loop stores each half of a pass before it forms the next, as
// the other 4-lane backends do.
constexpr bool kMixingFormsWholePass = false;
using Vec = v128_t;

inline Vec load(const float* p) { return wasm_v128_load(p); }
inline void store(float* p, Vec v) { wasm_v128_store(p, v); }
inline Vec add(Vec a, Vec b) { return wasm_f32x4_add(a, b); }
inline Vec mul(Vec a, Vec b) { return wasm_f32x4_mul(a, b); }
inline Vec accumulate(Vec d, Vec x) { return wasm_f32x4_add(d, x); }
inline Vec splat(float x) { return wasm_f32x4_splat(x); }
inline Vec zeros() { return wasm_f32x4_const_splat(0.0f); }

// s0 s0 s1 s1 and s2 s2 s3 s3.
inline void doubled(Vec s, Vec& first, Vec& second) {
  first = wasm_i32x4_shuffle(s, s, 0, 0, 1, 1);
  second = wasm_i32x4_shuffle(s, s, 2, 2, 3, 3);
}

// The samples s from src, s * left and s * right, interleaved: s0*l s0*r s1*l
// s1*r, then s2*l s2*r s3*l s3*r.
inline void panned(const float* src, Vec left, Vec right, Vec& first,
                   Vec& second) {
  const Vec s = load(src);
  const Vec l = mul(s, left);
  const Vec r = mul(s, right);
  first = wasm_i32x4_shuffle(l, r, 0, 4, 1, 5);
  second = wasm_i32x4_shuffle(l, r, 2, 6, 3, 7);
}

}  // namespace blockdsp

#endif
