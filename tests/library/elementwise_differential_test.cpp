// The buffer and mixing functions against the scalar model, bit for bit:
// every count 0..64 and the counts around the multiples of 16, 32 and 64
// beyond, every start of the destination and of the source 0..15 floats
// past a 64-byte boundary (independently), guard pages after the end and
// before the start, read-only sources, in-place use where it is allowed,
// random gains and samples full of special values.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "buffer_functions.h"
#include "guarded_buffer.h"
#include "sample_values.h"

namespace {

using guarded::Access;
using guarded::Guard;
using guarded::GuardedBuffer;

using buffer_functions::BufferFunction;

using guarded::kAlignmentFloats;

// Counts around every unrolling and alignment boundary (vectors of 4, 8 and
// 16 floats, unrolled up to 4 times, after a head of up to 15 samples), a
// few just past the counts where 16-float loops take over from 8-float
// ones (256 and 512), each leaving a different remainder to the 8-float
// loops, and a few large ones.
std::vector<unsigned long> testCounts() {
  std::vector<unsigned long> counts;
  for (unsigned long n = 0; n <= 64; ++n) counts.push_back(n);
  for (unsigned long m : {80ul, 96ul, 128ul, 192ul, 256ul, 512ul}) {
    for (unsigned long n = m - 1; n <= m + 1; ++n) counts.push_back(n);
  }
  for (unsigned long n : {267ul, 287ul, 301ul, 531ul, 567ul, 599ul}) {
    counts.push_back(n);
  }
  for (unsigned long n : {143ul, 1000ul, 4099ul}) counts.push_back(n);
  return counts;
}

// One guarded buffer for each start alignment, all of the same count.
std::vector<std::unique_ptr<GuardedBuffer>> buffersAtEveryAlignment(
    std::size_t count, Guard side) {
  std::vector<std::unique_ptr<GuardedBuffer>> buffers;
  for (std::size_t a = 0; a < kAlignmentFloats; ++a) {
    buffers.push_back(std::make_unique<GuardedBuffer>(count, side, a));
  }
  return buffers;
}

void fill(float* p, std::size_t n, std::mt19937& rng) {
  for (std::size_t i = 0; i < n; ++i) p[i] = samples::randomSample(rng);
}

std::vector<BufferFunction> inPlaceOperations() {
  std::vector<BufferFunction> ops;
  for (const BufferFunction& op : buffer_functions::kAll) {
    if (op.inPlace) ops.push_back(op);
  }
  return ops;
}

std::string operationName(
    const ::testing::TestParamInfo<BufferFunction>& info) {
  return info.param.id;
}

class ElementwiseDifferential
    : public ::testing::TestWithParam<BufferFunction> {};
class ElementwiseInPlace : public ::testing::TestWithParam<BufferFunction> {};

// Separate destination and source, each at every start alignment.
TEST_P(ElementwiseDifferential, MatchesModelWithSeparateBuffers) {
  const BufferFunction& op = GetParam();
  std::mt19937 rng(12345);
  for (Guard side : {Guard::After, Guard::Before}) {
    for (unsigned long n : testCounts()) {
      const auto dsts = buffersAtEveryAlignment(n * op.dstPerCount, side);
      const auto srcs = buffersAtEveryAlignment(n * op.srcPerCount, side);
      for (std::size_t dstAlign = 0; dstAlign < kAlignmentFloats; ++dstAlign) {
        // Functions without a source need only one.
        const std::size_t srcAlignments = op.srcPerCount ? kAlignmentFloats : 1;
        for (std::size_t srcAlign = 0; srcAlign < srcAlignments; ++srcAlign) {
          GuardedBuffer& dst = *dsts[dstAlign];
          GuardedBuffer& src = *srcs[srcAlign];
          const float g = samples::randomGain(rng);
          const float h = samples::randomGain(rng);
          fill(dst.data(), dst.size(), rng);
          fill(src.data(), src.size(), rng);
          std::vector<float> expected(dst.begin(), dst.end());
          const std::vector<float> source(src.begin(), src.end());
          op.model(expected.data(), source.data(), n, g, h);

          src.setAccess(Access::ReadOnly);
          op.library(dst.data(), op.srcPerCount ? src.data() : nullptr, n, g,
                     h);
          src.setAccess(Access::ReadWrite);

          SCOPED_TRACE(
              "n=" + std::to_string(n) +
              " dstAlign=" + std::to_string(dstAlign) +
              " srcAlign=" + std::to_string(srcAlign) + " gains " +
              describeFloat(g) + ", " + describeFloat(h) +
              (side == Guard::After ? " guard after" : " guard before"));
          ASSERT_TRUE(
              sameFloats(expected.data(), dst.data(), dst.size(), op.match));
          ASSERT_TRUE(dst.outsideIntact());
          ASSERT_TRUE(src.outsideIntact());
        }
      }
    }
  }
}

// The destination is the source, where that is allowed.
TEST_P(ElementwiseInPlace, MatchesModel) {
  const BufferFunction& op = GetParam();
  std::mt19937 rng(777);
  for (Guard side : {Guard::After, Guard::Before}) {
    for (unsigned long n : testCounts()) {
      for (std::size_t align = 0; align < kAlignmentFloats; ++align) {
        const float g = samples::randomGain(rng);
        GuardedBuffer buf(n * op.dstPerCount, side, align);
        fill(buf.data(), buf.size(), rng);
        std::vector<float> expected(buf.begin(), buf.end());
        op.model(expected.data(), expected.data(), n, g, g);
        op.library(buf.data(), buf.data(), n, g, g);
        SCOPED_TRACE("n=" + std::to_string(n) + " align=" +
                     std::to_string(align) + " gain " + describeFloat(g));
        ASSERT_TRUE(
            sameFloats(expected.data(), buf.data(), buf.size(), op.match));
        ASSERT_TRUE(buf.outsideIntact());
      }
    }
  }
}

// A count of 0 touches nothing: not even pointers into a guard page, nor
// null pointers.
TEST_P(ElementwiseDifferential, CountZeroTouchesNothing) {
  const BufferFunction& op = GetParam();
  GuardedBuffer dst(0), src(0);  // both point into their guard pages
  op.library(dst.data(), src.data(), 0, 1.0f, 1.0f);
  op.library(nullptr, nullptr, 0, 1.0f, 1.0f);
  EXPECT_TRUE(dst.outsideIntact());
  EXPECT_TRUE(src.outsideIntact());
}

INSTANTIATE_TEST_SUITE_P(AllFunctions, ElementwiseDifferential,
                         ::testing::ValuesIn(buffer_functions::kAll),
                         operationName);
INSTANTIATE_TEST_SUITE_P(InPlaceFunctions, ElementwiseInPlace,
                         ::testing::ValuesIn(inPlaceOperations()),
                         operationName);

}  // namespace
