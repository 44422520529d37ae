// Differential fuzzing of the buffer and mixing functions: the input picks
// a sequence of calls, each with its function, count (every remainder of
// the unrolled loops, and long blocks), start alignment and guard side of
// each buffer, gains, sample bits, and whether the destination is also the
// source where that is allowed. Every call runs on the library, over
// buffers against inaccessible pages with the source read-only, and on the
// scalar model; the results must match.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "buffer_functions.h"
#include "float_match.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Match;

using buffer_functions::BufferFunction;

unsigned long chooseCount(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 140) return in.below(20);
  if (kind < 230) return in.below(300);
  return in.below(2100);
}

guarded::Guard guardFrom(std::uint8_t bits) {
  return (bits & 8) ? guarded::Guard::Before : guarded::Guard::After;
}

// The start 0..15 floats past a 64-byte boundary: bits 0-2 and bit 5.
std::size_t alignFrom(std::uint8_t bits) {
  return (bits & 7u) | ((bits >> 2) & 8u);
}

void oneCall(FuzzInput& in) {
  constexpr auto kFunctions =
      static_cast<unsigned>(std::size(buffer_functions::kAll));
  const BufferFunction& fn = buffer_functions::kAll[in.below(kFunctions)];
  const unsigned long n = chooseCount(in);
  const std::uint8_t dstLayout = in.byte();
  const std::uint8_t srcLayout = in.byte();
  const bool alias = fn.inPlace && (srcLayout & 16);
  const float g1 = in.sample();
  const float g2 = in.sample();

  const std::size_t dstCount = fn.dstPerCount * n;
  const std::size_t srcCount = fn.srcPerCount * n;
  guarded::GuardedBuffer dst(dstCount, guardFrom(dstLayout),
                             alignFrom(dstLayout));
  guarded::GuardedBuffer src(srcCount, guardFrom(srcLayout),
                             alignFrom(srcLayout));
  for (std::size_t i = 0; i < dstCount; ++i) dst[i] = in.sample();
  for (std::size_t i = 0; i < srcCount; ++i) src[i] = in.sample();

  std::vector<float> expected(dst.begin(), dst.end());
  std::vector<float> expectedSrc(src.begin(), src.end());
  fn.model(expected.data(), alias ? expected.data() : expectedSrc.data(), n, g1,
           g2);

  src.setAccess(guarded::Access::ReadOnly);
  // With nothing to do, the pointers need not be valid at all.
  const bool nulls = n == 0 && (dstLayout & 16);
  float* d = nulls ? nullptr : dst.data();
  const float* s = nulls ? nullptr : alias ? dst.data() : src.data();
  if (n == 0) {
    dst.setAccess(guarded::Access::None);
    src.setAccess(guarded::Access::None);
  }
  fn.library(d, fn.srcPerCount ? s : nullptr, n, g1, g2);
  dst.setAccess(guarded::Access::ReadWrite);
  src.setAccess(guarded::Access::ReadWrite);

  fuzzing::expectFloats(fn.name, expected.data(), dst.data(), dstCount,
                        fn.match);
  fuzzing::expectFloats(fn.name, expectedSrc.data(), src.data(), srcCount,
                        Match::Bits);
  if (!dst.outsideIntact() || !src.outsideIntact()) {
    fuzzing::failure("write outside a buffer");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const unsigned calls = 1 + in.below(8);
  for (unsigned c = 0; c < calls && !in.empty(); ++c) oneCall(in);
  return 0;
}
