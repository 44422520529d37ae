// One fixed, broad workload over every exported function, reduced to 64-bit
// digests of every output bit. The digests depend on nothing but the
// library's results: inputs are built from integer bit patterns, so the
// workload itself does no floating-point arithmetic that a compiler or a
// rounding mode could change.
#ifndef BLOCKDSP_TESTS_DETERMINISM_WORKLOAD_H
#define BLOCKDSP_TESTS_DETERMINISM_WORKLOAD_H

#include <cstdint>

namespace determinism {

// The processing functions, one digest each per rounding mode.
enum class Function {
  kWork,
  kWorkStereo,
  kZero,
  kCopy,
  kCopyGain,
  kAdd,
  kAddGain,
  kAmp,
  kAddM2S,
  kAddM2SGain,
  kAddM2SPan,
  kAddS2S,
};
constexpr int kFunctionCount = 12;
const char* functionName(Function f);

// The four IEEE rounding directions, as <cfenv> constants.
constexpr int kRoundingCount = 4;
int roundingMode(int index);
const char* roundingName(int index);

// The coefficients the four design functions produce over many sample rates
// and frequencies (round to nearest only: the design's trigonometry comes
// from the C library, not from this one).
std::uint64_t designDigest();

// Every call of one processing function's workload, run with the given
// rounding direction in force (restored to nearest afterwards).
std::uint64_t processingDigest(Function f, int roundingIndex);

}  // namespace determinism

#endif
