// Comparing rendered signals sample for sample.
#ifndef BLOCKDSP_TESTS_PLUGINS_SIGNAL_COMPARE_H
#define BLOCKDSP_TESTS_PLUGINS_SIGNAL_COMPARE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "model_render.h"

namespace plugin_test {

inline std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Same bits in every sample, except that a NaN result only has to be a NaN
// (which payload survives the arithmetic is not fixed).
inline ::testing::AssertionResult sameSignal(const Channels& expected,
                                             const Channels& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "channel counts differ";
  }
  for (std::size_t c = 0; c < expected.size(); ++c) {
    if (expected[c].size() != actual[c].size()) {
      return ::testing::AssertionFailure() << "lengths differ";
    }
    for (std::size_t i = 0; i < expected[c].size(); ++i) {
      const float e = expected[c][i];
      const float a = actual[c][i];
      if (bitsOf(e) != bitsOf(a) && !(e != e && a != a)) {
        return ::testing::AssertionFailure()
               << "channel " << c << ", frame " << i << ": expected " << e
               << " (0x" << std::hex << bitsOf(e) << "), got " << a << " (0x"
               << bitsOf(a) << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace plugin_test

#endif  // BLOCKDSP_TESTS_PLUGINS_SIGNAL_COMPARE_H
