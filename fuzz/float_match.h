// How a library result is matched against the scalar model's.
//
// Stored words (plain copies, untouched samples, the filter's input
// history, coefficients the call must not change) keep their exact bits.
// Results of arithmetic must match exactly too, the sign of zero and
// denormals included, with one allowance: when several operands are NaN,
// which payload the result carries depends on the order in which the
// compiler hands operands to the hardware, which nothing fixes. So a NaN
// computed result only needs to be a NaN.
#ifndef BLOCKDSP_FUZZ_FLOAT_MATCH_H
#define BLOCKDSP_FUZZ_FLOAT_MATCH_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzing {

enum class Match { Bits, Arithmetic };

inline std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline bool matches(float expected, float actual, Match match) {
  if (bitsOf(expected) == bitsOf(actual)) return true;
  return match == Match::Arithmetic && expected != expected && actual != actual;
}

// A finding: says what differed and stops, so that libFuzzer keeps the
// input as a crash.
[[noreturn]] inline void mismatch(const char* what, std::size_t index,
                                  float expected, float actual) {
  std::fprintf(stderr,
               "MISMATCH in %s at %zu: model 0x%08x (%.9g), library 0x%08x "
               "(%.9g)\n",
               what, index, static_cast<unsigned>(bitsOf(expected)),
               static_cast<double>(expected),
               static_cast<unsigned>(bitsOf(actual)),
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
