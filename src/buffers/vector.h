// The float vector the build targets and the few operations the buffer
// kernels are written in. Each kernel has one source, written over this
// layer; the instruction set is chosen here alone, by the compiler's
// predefined macros, and the kernels never test for one themselves.
//
// A backend is one header, vector_<isa>.h, that defines in namespace
// blockdsp:
//   kLanes            floats per vector (1 for the portable backend)
//   kInlineMoveLimit  counts below it are filled and copied by the kernels'
//                     own vector loops; from it on (and always when it is 0)
//                     by memset/memcpy
//   Vec               the vector type
//   load(p), store(p, v)        kLanes floats, any alignment
//   add(a, b), mul(a, b)        lane by lane, IEEE single precision in the
//                               caller's rounding mode, exactly like the
//                               scalar operators
//   splat(x), zeros()           every lane x, every lane +0.0f
//   doubled(s, first, second)   kLanes mono samples, each repeated for both
//                               channels: first = s0 s0 s1 s1 .., second the
//                               rest
//   interleaved(a, b, first, second)
//                               alternating pairs a0 b0 a1 b1 .. over first,
//                               then second
// Lane arithmetic must give the bits the scalar code gives (no fused or
// reassociated forms), so every sample gets the same result on any path.
// Internal: not exported.
#ifndef BLOCKDSP_BUFFERS_VECTOR_H
#define BLOCKDSP_BUFFERS_VECTOR_H

#if defined(__AVX__)
#include "buffers/vector_avx.h"
#elif defined(__SSE2__)
#include "buffers/vector_sse2.h"
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include "buffers/vector_neon.h"
#else
#include "buffers/vector_portable.h"
#endif

#endif
