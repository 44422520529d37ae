// Compares two filter records field by field with the rules of
// float_match.h: coefficients and the input history are stored words, the
// output history is computed.
#ifndef BLOCKDSP_FUZZ_RECORD_MATCH_H
#define BLOCKDSP_FUZZ_RECORD_MATCH_H

#include <cstdio>
#include <cstring>

#include "blockdsp.h"
#include "float_match.h"

namespace fuzzing {

// `coefficients` says how a0..b2 must match: Bits when the call may not
// change them, Arithmetic right after a design.
inline void expectRecord(const char* what, const CBWState& expected,
                         const CBWState& actual, Match coefficients) {
  float e[13], a[13];
  std::memcpy(e, &expected, sizeof e);
  std::memcpy(a, &actual, sizeof a);
  for (int i = 0; i < 13; ++i) {
    // Floats 0-4 are the coefficients; then x1, x2, y1, y2 per channel.
    const Match match = i < 5              ? coefficients
                        : (i - 5) % 4 >= 2 ? Match::Arithmetic
                                           : Match::Bits;
    if (!matches(e[i], a[i], match)) {
      std::fprintf(stderr, "record float %d differs\n", i);
      mismatch(what, static_cast<std::size_t>(i), e[i], a[i]);
    }
  }
  if (expected.tailFrames != actual.tailFrames) {
    std::fprintf(stderr, "tailFrames: model %d, library %d\n",
                 expected.tailFrames, actual.tailFrames);
    failure(what);
  }
}

}  // namespace fuzzing

#endif
