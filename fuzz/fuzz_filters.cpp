// Differential fuzzing of the filter functions: the input picks the sample
// rate, how the record starts (designed from in-range or arbitrary
// frequencies, or arbitrary coefficients and history), its tail counter,
// and a sequence of calls (mono and stereo processing in any mode, frame
// counts on both sides of the tail, buffer alignment and guard side, sample
// bits, resets, re-designs, rate changes), each call's samples either any
// values or large integers (whose sums are often ties between two floats)
// and its floating-point environment (rounding mode, FTZ and DAZ). Every
// call runs on the library and on the scalar model, in the same
// environment; results, records and return values must match, and the
// buffer pages allow only the accesses the mode permits.
#include <cfenv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "blockdsp.h"
#include "float_match.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"
#include "record_match.h"
#include "scalar_model.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using fuzzing::FuzzInput;
using fuzzing::Match;

int chooseRate(FuzzInput& in) {
  static const int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  if (in.byte() < 224) return kRates[in.below(6)];
  return static_cast<int>(1000 + in.u32() % 400000);
}

// A frequency in (0, rate / 2) most of the time, any float otherwise.
float chooseFrequency(FuzzInput& in, int rate) {
  if (in.byte() < 48) return in.rawFloat();
  const float fraction = static_cast<float>(1 + in.below(65535)) / 65536.0f;
  return fraction * static_cast<float>(rate) * 0.5f;
}

// Around the 256-frame limit most often; also far below zero and far above,
// short of where the count could wrap within one input.
int chooseTail(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 100) return static_cast<int>(in.below(600));
  if (kind < 170) return 250 + static_cast<int>(in.below(14));
  if (kind < 200) return -static_cast<int>(in.below(1000));
  const std::int64_t raw = static_cast<std::int32_t>(in.u32());
  return static_cast<int>(raw > INT_MAX - 100000 ? raw - 100000 : raw);
}

void design(FuzzInput& in, int rate, CBWState& lib, CBWState& ref) {
  const float f1 = chooseFrequency(in, rate);
  const float f2 = chooseFrequency(in, rate);
  switch (in.below(4)) {
    case 0:
      DSP_BW_InitLowpass(lib, f1);
      model::initLowpass(ref, f1);
      break;
    case 1:
      DSP_BW_InitHighpass(lib, f1);
      model::initHighpass(ref, f1);
      break;
    case 2:
      DSP_BW_InitBandpass(lib, f1, f2);
      model::initBandpass(ref, f1, f2);
      break;
    default:
      DSP_BW_InitBandreject(lib, f1, f2);
      model::initBandreject(ref, f1, f2);
      break;
  }
  fuzzing::expectRecord("design", ref, lib, Match::Arithmetic);
}

unsigned long chooseFrames(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 128) return 1 + in.below(8);
  if (kind < 220) return 1 + in.below(300);
  return 1 + in.below(1200);
}

int chooseMode(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 200) return kind % 4;
  if (kind < 245) return static_cast<int>(kind % 9) - 3;
  return static_cast<int>(in.u32());
}

// Integers of up to 26 bits: a filter's sums of them need more bits than a
// float holds, so that many outputs fall exactly halfway between two.
float largeInteger(FuzzInput& in) {
  const std::int32_t v = static_cast<std::int32_t>(in.u32());
  return static_cast<float>(v / 32);
}

// The floating-point environment one call runs under, from the two high
// bits of its layout byte: round to nearest, the same with FTZ and DAZ,
// upward or downward. Set for the lifetime of this object.
class CallEnvironment {
 public:
  explicit CallEnvironment(std::uint8_t layout) {
    const int kind = layout >> 6;
    std::fesetround(kind == 2   ? FE_UPWARD
                    : kind == 3 ? FE_DOWNWARD
                                : FE_TONEAREST);
#if defined(__SSE__)
    mxcsr_ = _mm_getcsr();
    if (kind == 1) _mm_setcsr(mxcsr_ | 0x8040);  // FTZ and DAZ
#endif
  }
  ~CallEnvironment() {
#if defined(__SSE__)
    _mm_setcsr(mxcsr_);
#endif
    std::fesetround(FE_TONEAREST);
  }
  CallEnvironment(const CallEnvironment&) = delete;
  CallEnvironment& operator=(const CallEnvironment&) = delete;

 private:
  unsigned mxcsr_ = 0;
};

void process(FuzzInput& in, bool stereo, CBWState& lib, CBWState& ref) {
  const unsigned long frames = chooseFrames(in);
  const int mode = chooseMode(in);
  const std::size_t samples = stereo ? 2 * frames : frames;
  const std::uint8_t layout = in.byte();
  guarded::GuardedBuffer buffer(
      samples, (layout & 8) ? guarded::Guard::Before : guarded::Guard::After,
      layout & 7);
  const bool integers = (layout & 32) != 0;
  for (std::size_t i = 0; i < samples; ++i) {
    buffer[i] = integers ? largeInteger(in) : in.sample();
  }
  std::vector<float> expected(buffer.begin(), buffer.end());

  bool expectedResult;
  {
    CallEnvironment environment(layout);
    expectedResult = stereo
                         ? model::workStereo(ref, expected.data(), frames, mode)
                         : model::work(ref, expected.data(), frames, mode);
  }

  // The pages allow only what the call may do: a refused call, mode 0 and
  // modes outside 0-3 touch nothing, mode 1 only reads.
  const bool runsLoop = expectedResult && mode >= 0 && mode <= 3;
  const bool reads = runsLoop && (mode & 1);
  const bool writes = runsLoop && (mode & 2);
  buffer.setAccess(writes  ? guarded::Access::ReadWrite
                   : reads ? guarded::Access::ReadOnly
                           : guarded::Access::None);
  // An untouched buffer may even be null.
  float* pointer = !reads && !writes && (layout & 16) ? nullptr : buffer.data();
  bool result;
  {
    CallEnvironment environment(layout);
    result = stereo ? DSP_BW_WorkStereo(lib, pointer, frames, mode)
                    : DSP_BW_Work(lib, pointer, frames, mode);
  }
  buffer.setAccess(guarded::Access::ReadWrite);

  const char* what = stereo ? "DSP_BW_WorkStereo" : "DSP_BW_Work";
  if (result != expectedResult) fuzzing::failure(what);
  fuzzing::expectFloats(what, expected.data(), buffer.data(), samples,
                        writes ? Match::Arithmetic : Match::Bits);
  if (!buffer.outsideIntact()) fuzzing::failure("write outside the buffer");
  fuzzing::expectRecord(what, ref, lib, Match::Bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  int rate = chooseRate(in);
  DSP_Init(rate);
  model::init(rate);

  CBWState lib{}, ref{};
  if (in.byte() < 192) {
    design(in, rate, lib, ref);
  } else {
    float coefficients[5];
    for (float& c : coefficients) c = in.sample();
    std::memcpy(&lib, coefficients, sizeof coefficients);
  }
  if (in.byte() & 1) {
    lib.hist[0] = {in.sample(), in.sample(), in.sample(), in.sample()};
    lib.hist[1] = {in.sample(), in.sample(), in.sample(), in.sample()};
  }
  lib.tailFrames = chooseTail(in);
  ref = lib;

  const unsigned calls = 1 + in.below(12);
  for (unsigned c = 0; c < calls && !in.empty(); ++c) {
    switch (in.below(16)) {
      case 0:
        DSP_BW_Reset(lib);
        model::reset(ref);
        fuzzing::expectRecord("DSP_BW_Reset", ref, lib, Match::Bits);
        break;
      case 1:
        design(in, rate, lib, ref);
        break;
      case 2:
        lib.tailFrames = ref.tailFrames = chooseTail(in);
        break;
      case 3:
        rate = chooseRate(in);
        DSP_Init(rate);
        model::init(rate);
        break;
      default: {
        const bool stereo = in.byte() & 1;
        process(in, stereo, lib, ref);
        break;
      }
    }
    ref = lib;  // carry on from the library's record (NaN payloads aside)
  }
  return 0;
}
