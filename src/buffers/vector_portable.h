// The portable backend of the vector layer (see vector.h), for targets
// without a vector backend: one float per "vector", so the kernels' unrolled
// loops become plain unrolled scalar loops. Included by vector.h only.
#ifndef BLOCKDSP_BUFFERS_VECTOR_PORTABLE_H
#define BLOCKDSP_BUFFERS_VECTOR_PORTABLE_H

namespace blockdsp {

constexpr unsigned long kLanes = 1;
constexpr unsigned long kInlineMoveLimit = 0;
// The mixing loop stores each frame before it forms the next.
constexpr bool kMixingFormsWholePass = false;
using Vec = float;

inline Vec load(const float* p) { return *p; }
inline void store(float* p, Vec v) { *p = v; }
inline Vec add(Vec a, Vec b) { return a + b; }
inline Vec mul(Vec a, Vec b) { return a * b; }
inline Vec accumulate(Vec d, Vec x) { return d + x; }
inline Vec splat(float x) { return x; }
inline Vec zeros() { return 0.0f; }

// One mono sample for both channels of its frame.
inline void doubled(Vec s, Vec& first, Vec& second) {
  first = s;
  second = s;
}

// One frame: the sample s at src, s * left, then s * right.
inline void panned(const float* src, Vec left, Vec right, Vec& first,
                   Vec& second) {
  const Vec s = load(src);
  first = s * left;
  second = s * right;
}

}  // namespace blockdsp

#endif
