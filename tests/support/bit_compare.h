// Bit-for-bit comparisons with readable failure messages.
#ifndef BLOCKDSP_TESTS_BIT_COMPARE_H
#define BLOCKDSP_TESTS_BIT_COMPARE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "blockdsp.h"
#include "result_match.h"
#include "sample_values.h"

// The record is 13 floats and an int with no padding, so it compares as
// raw bytes.
static_assert(sizeof(CBWState) == 13 * sizeof(float) + sizeof(int),
              "CBWState has padding");

inline std::string describeFloat(float f) {
  std::ostringstream out;
  out << std::setprecision(9) << f << " (0x" << std::hex << std::setw(8)
      << std::setfill('0') << samples::toBits(f) << ")";
  return out.str();
}

// Succeeds when the n floats of `actual` match those of `expected`.
inline ::testing::AssertionResult sameFloats(const float* expected,
                                             const float* actual, std::size_t n,
                                             Match match) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!matches(expected[i], actual[i], match)) {
      return ::testing::AssertionFailure()
             << "first difference at index " << i << " of " << n
             << ": expected " << describeFloat(expected[i]) << ", got "
             << describeFloat(actual[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameBits(const float* expected,
                                           const float* actual, std::size_t n) {
  return sameFloats(expected, actual, n, Match::Bits);
}

inline ::testing::AssertionResult sameResults(const float* expected,
                                              const float* actual,
                                              std::size_t n) {
  return sameFloats(expected, actual, n, Match::Arithmetic);
}

// Coefficients and the input history (x1, x2) are stored words and must
// match exactly; the output history (y1, y2) holds arithmetic results. A
// record fresh from a design holds its coefficients as arithmetic results
// too: `coefficients` Match::Arithmetic compares them as such.
inline ::testing::AssertionResult sameState(const CBWState& expected,
                                            const CBWState& actual,
                                            Match coefficients = Match::Bits) {
  static const char* const kNames[] = {
      "a0",         "a1",         "a2",         "b1",         "b2",
      "hist[0].x1", "hist[0].x2", "hist[0].y1", "hist[0].y2", "hist[1].x1",
      "hist[1].x2", "hist[1].y1", "hist[1].y2"};
  float e[13], a[13];
  std::memcpy(e, &expected, sizeof e);
  std::memcpy(a, &actual, sizeof a);
  for (int i = 0; i < 13; ++i) {
    const bool output = i >= 5 && (i - 5) % 4 >= 2;
    const Match match =
        output ? Match::Arithmetic : (i < 5 ? coefficients : Match::Bits);
    if (!matches(e[i], a[i], match)) {
      return ::testing::AssertionFailure()
             << kNames[i] << ": expected " << describeFloat(e[i]) << ", got "
             << describeFloat(a[i]);
    }
  }
  if (expected.tailFrames != actual.tailFrames) {
    return ::testing::AssertionFailure()
           << "tailFrames: expected " << expected.tailFrames << ", got "
           << actual.tailFrames;
  }
  return ::testing::AssertionSuccess();
}

#endif
