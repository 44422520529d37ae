// Library results checked against the scalar model's by the rules of
// result_match.h; a mismatch stops the run as a finding.
#ifndef BLOCKDSP_FUZZ_FLOAT_MATCH_H
#define BLOCKDSP_FUZZ_FLOAT_MATCH_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "result_match.h"

namespace fuzzing {

using ::Match;
using ::matches;

// A finding: says what differed and stops, so that libFuzzer keeps the
// input as a crash.
[[noreturn]] inline void mismatch(const char* what, std::size_t index,
                                  float expected, float actual) {
  std::fprintf(stderr,
               "MISMATCH in %s at %zu: model 0x%08x (%.9g), library 0x%08x "
               "(%.9g)\n",
               what, index, static_cast<unsigned>(samples::toBits(expected)),
               static_cast<double>(expected),
               static_cast<unsigned>(samples::toBits(actual)),
               static_cast<double>(actual));
  std::abort();
}

[[noreturn]] inline void failure(const char* what) {
  std::fprintf(stderr, "FAILURE: %s\n", what);
  std::abort();
}

inline void expectFloats(const char* what, const float* expected,
                         const float* actual, std::size_t n, Match match) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!matches(expected[i], actual[i], match)) {
      mismatch(what, i, expected[i], actual[i]);
    }
  }
}

}  // namespace fuzzing

#endif
