// Differential fuzzing of the buffer and mixing functions: the input picks
// a sequence of calls, each with its function, count (every remainder of
// the unrolled loops, and long blocks), start alignment and guard side of
// each buffer, gains, sample bits, and whether the destination is also the
// source where that is allowed. Every call runs on the library, over
// buffers against inaccessible pages with the source read-only, and on the
// scalar model; the results must match.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "blockdsp.h"
#include "float_match.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"
#include "scalar_model.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Match;

enum class Fn {
  Zero,
  Copy,
  CopyGain,
  Add,
  AddGain,
  Amp,
  AddM2S,
  AddM2SGain,
  AddM2SPan,
  AddS2S,
  kCount
};

struct Shape {
  const char* name;
  unsigned dstPerCount;  // destination samples per counted unit
  unsigned srcPerCount;  // source samples per counted unit (0: none)
  bool mayAlias;         // destination may be the source itself
  Match match;
};

Shape shapeOf(Fn fn) {
  switch (fn) {
    case Fn::Zero:
      return {"DSP_Zero", 1, 0, false, Match::Bits};
    case Fn::Copy:
      return {"DSP_Copy", 1, 1, true, Match::Bits};
    case Fn::CopyGain:
      return {"DSP_Copy(gain)", 1, 1, true, Match::Arithmetic};
    case Fn::Add:
      return {"DSP_Add", 1, 1, true, Match::Arithmetic};
    case Fn::AddGain:
      return {"DSP_Add(gain)", 1, 1, true, Match::Arithmetic};
    case Fn::Amp:
      return {"DSP_Amp", 1, 0, false, Match::Arithmetic};
    case Fn::AddM2S:
      return {"DSP_AddM2S", 2, 1, false, Match::Arithmetic};
    case Fn::AddM2SGain:
      return {"DSP_AddM2S(gain)", 2, 1, false, Match::Arithmetic};
    case Fn::AddM2SPan:
      return {"DSP_AddM2S(left, right)", 2, 1, false, Match::Arithmetic};
    case Fn::AddS2S:
      return {"DSP_AddS2S", 2, 2, true, Match::Arithmetic};
    case Fn::kCount:
      break;
  }
  return {"?", 1, 0, false, Match::Bits};
}

void runLibrary(Fn fn, float* d, const float* s, unsigned long n, float g1,
                float g2) {
  switch (fn) {
    case Fn::Zero:
      DSP_Zero(d, n);
      break;
    case Fn::Copy:
      DSP_Copy(d, s, n);
      break;
    case Fn::CopyGain:
      DSP_Copy(d, s, n, g1);
      break;
    case Fn::Add:
      DSP_Add(d, s, n);
      break;
    case Fn::AddGain:
      DSP_Add(d, s, n, g1);
      break;
    case Fn::Amp:
      DSP_Amp(d, n, g1);
      break;
    case Fn::AddM2S:
      DSP_AddM2S(d, s, n);
      break;
    case Fn::AddM2SGain:
      DSP_AddM2S(d, s, n, g1);
      break;
    case Fn::AddM2SPan:
      DSP_AddM2S(d, s, n, g1, g2);
      break;
    case Fn::AddS2S:
      DSP_AddS2S(d, s, n, g1);
      break;
    case Fn::kCount:
      break;
  }
}

void runModel(Fn fn, float* d, const float* s, unsigned long n, float g1,
              float g2) {
  switch (fn) {
    case Fn::Zero:
      model::zero(d, n);
      break;
    case Fn::Copy:
      model::copy(d, s, n);
      break;
    case Fn::CopyGain:
      model::copy(d, s, n, g1);
      break;
    case Fn::Add:
      model::add(d, s, n);
      break;
    case Fn::AddGain:
      model::add(d, s, n, g1);
      break;
    case Fn::Amp:
      model::amp(d, n, g1);
      break;
    case Fn::AddM2S:
      model::addM2S(d, s, n);
      break;
    case Fn::AddM2SGain:
      model::addM2S(d, s, n, g1);
      break;
    case Fn::AddM2SPan:
      model::addM2S(d, s, n, g1, g2);
      break;
    case Fn::AddS2S:
      model::addS2S(d, s, n, g1);
      break;
    case Fn::kCount:
      break;
  }
}

unsigned long chooseCount(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 140) return in.below(20);
  if (kind < 230) return in.below(300);
  return in.below(2100);
}

guarded::Guard guardFrom(std::uint8_t bits) {
  return (bits & 8) ? guarded::Guard::Before : guarded::Guard::After;
}

void oneCall(FuzzInput& in) {
  const Fn fn = static_cast<Fn>(in.below(static_cast<unsigned>(Fn::kCount)));
  const Shape shape = shapeOf(fn);
  const unsigned long n = chooseCount(in);
  const std::uint8_t dstLayout = in.byte();
  const std::uint8_t srcLayout = in.byte();
  const bool alias = shape.mayAlias && (srcLayout & 16);
  const float g1 = in.sample();
  const float g2 = in.sample();

  const std::size_t dstCount = shape.dstPerCount * n;
  const std::size_t srcCount = shape.srcPerCount * n;
  guarded::GuardedBuffer dst(dstCount, guardFrom(dstLayout), dstLayout & 7);
  guarded::GuardedBuffer src(srcCount, guardFrom(srcLayout), srcLayout & 7);
  for (std::size_t i = 0; i < dstCount; ++i) dst[i] = in.sample();
  for (std::size_t i = 0; i < srcCount; ++i) src[i] = in.sample();

  std::vector<float> expected(dst.begin(), dst.end());
  std::vector<float> expectedSrc(src.begin(), src.end());
  runModel(fn, expected.data(), alias ? expected.data() : expectedSrc.data(), n,
           g1, g2);

  src.setAccess(guarded::Access::ReadOnly);
  // With nothing to do, the pointers need not be valid at all.
  const bool nulls = n == 0 && (dstLayout & 16);
  float* d = nulls ? nullptr : dst.data();
  const float* s = nulls ? nullptr : alias ? dst.data() : src.data();
  if (n == 0) {
    dst.setAccess(guarded::Access::None);
    src.setAccess(guarded::Access::None);
  }
  runLibrary(fn, d, shape.srcPerCount ? s : nullptr, n, g1, g2);
  dst.setAccess(guarded::Access::ReadWrite);
  src.setAccess(guarded::Access::ReadWrite);

  fuzzing::expectFloats(shape.name, expected.data(), dst.data(), dstCount,
                        shape.match);
  fuzzing::expectFloats(shape.name, expectedSrc.data(), src.data(), srcCount,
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
