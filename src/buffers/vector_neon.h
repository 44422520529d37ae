// The AArch64 NEON (Advanced SIMD) backend of the vector layer (see
// vector.h): 4 lanes. Included by vector.h only.
//
// On AArch64 the vector float instructions are IEEE operations controlled
// by FPCR exactly like the scalar ones: the same rounding mode, and
// subnormals kept unless the caller sets flush-to-zero, which then applies
// to both alike. (32-bit ARM NEON always flushes subnormals, which is why
// this backend is for AArch64 only.)
#ifndef BLOCKDSP_BUFFERS_VECTOR_NEON_H
#define BLOCKDSP_BUFFERS_VECTOR_NEON_H

#include <arm_neon.h>

namespace blockdsp {

constexpr unsigned long kLanes = 4;
// The C library's AArch64 fill and move are written for each core family
// (the fill of zeros clears whole cache lines at a time); 16-byte loops of
// ours have nothing to add to them: always use those.
constexpr unsigned long kInlineMoveLimit = 0;
// The mixing loop stores each half of a pass before it forms the next, as
// the AVX backend does.
constexpr bool kMixingFormsWholePass = false;
using Vec = float32x4_t;

inline Vec load(const float* p) { return vld1q_f32(p); }
inline void store(float* p, Vec v) { vst1q_f32(p, v); }
inline Vec add(Vec a, Vec b) { return vaddq_f32(a, b); }
inline Vec mul(Vec a, Vec b) { return vmulq_f32(a, b); }
// AArch64 cores run vector adds and multiply-adds on the same pipes: a
// fused form would free nothing.
inline Vec accumulate(Vec d, Vec x) { return vaddq_f32(d, x); }
inline Vec splat(float x) { return vdupq_n_f32(x); }
inline Vec zeros() { return vdupq_n_f32(0.0f); }

// s0 s0 s1 s1 and s2 s2 s3 s3.
inline void doubled(Vec s, Vec& first, Vec& second) {
  first = vzip1q_f32(s, s);
  second = vzip2q_f32(s, s);
}

// The samples s from src, s * left and s * right, interleaved: s0*l s0*r s1*l
// s1*r, then s2*l s2*r s3*l s3*r.
inline void panned(const float* src, Vec left, Vec right, Vec& first,
                   Vec& second) {
  const Vec s = load(src);
  const Vec l = mul(s, left);
  const Vec r = mul(s, right);
  first = vzip1q_f32(l, r);
  second = vzip2q_f32(l, r);
}

}  // namespace blockdsp

#endif
