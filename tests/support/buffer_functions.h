// The ten buffer and mixing functions as one table: for each its name, the
// shape of its buffers, whether it may run in place, how its results are
// matched, and the library function and its scalar model behind one common
// signature, so that a test can loop over all of them.
//
// The entries only forward their arguments and compute nothing themselves,
// so whichever copy of the model a test links (one built with
// -frounding-math, say) is the one they call.
#ifndef BLOCKDSP_TESTS_BUFFER_FUNCTIONS_H
#define BLOCKDSP_TESTS_BUFFER_FUNCTIONS_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "blockdsp.h"
#include "result_match.h"
#include "scalar_model.h"

namespace buffer_functions {

// Every function through one signature: the destination, the source (unused
// by the functions without one), the count, and two gains (the first one
// used by the functions with a gain, both by the panning one).
using Call = void (*)(float* dst, const float* src, unsigned long n, float g1,
                      float g2);

struct BufferFunction {
  const char* id;           // an identifier, usable as a test name
  const char* name;         // the declaration it stands for, for messages
  std::size_t dstPerCount;  // destination samples per counted unit
  std::size_t srcPerCount;  // source samples per counted unit (0: none)
  bool inPlace;             // may the destination be the source itself?
  Match match;              // stored words or arithmetic results
  Call library;
  Call model;
};

// How a test parameter prints (in test listings and failure messages): the
// declaration it stands for.
inline void PrintTo(const BufferFunction& f, std::ostream* os) {
  *os << f.name;
}

// Adapters from each of the five parameter lists to Call.
template <void (*F)(float*, unsigned long)>
void bufferOnly(float* d, const float*, unsigned long n, float, float) {
  F(d, n);
}
template <void (*F)(float*, unsigned long, float)>
void bufferWithGain(float* d, const float*, unsigned long n, float g, float) {
  F(d, n, g);
}
template <void (*F)(float*, const float*, unsigned long)>
void fromSource(float* d, const float* s, unsigned long n, float, float) {
  F(d, s, n);
}
template <void (*F)(float*, const float*, unsigned long, float)>
void fromSourceWithGain(float* d, const float* s, unsigned long n, float g,
                        float) {
  F(d, s, n, g);
}
template <void (*F)(float*, const float*, unsigned long, float, float)>
void fromSourceWithGains(float* d, const float* s, unsigned long n, float g,
                         float h) {
  F(d, s, n, g, h);
}

// In this order the fuzzer's seed inputs pick their functions.
inline constexpr BufferFunction kAll[] = {
    {"Zero", "DSP_Zero", 1, 0, false, Match::Bits, bufferOnly<DSP_Zero>,
     bufferOnly<model::zero>},
    {"Copy", "DSP_Copy", 1, 1, true, Match::Bits, fromSource<DSP_Copy>,
     fromSource<model::copy>},
    {"CopyGain", "DSP_Copy(gain)", 1, 1, true, Match::Arithmetic,
     fromSourceWithGain<DSP_Copy>, fromSourceWithGain<model::copy>},
    {"Add", "DSP_Add", 1, 1, true, Match::Arithmetic, fromSource<DSP_Add>,
     fromSource<model::add>},
    {"AddGain", "DSP_Add(gain)", 1, 1, true, Match::Arithmetic,
     fromSourceWithGain<DSP_Add>, fromSourceWithGain<model::add>},
    {"Amp", "DSP_Amp", 1, 0, false, Match::Arithmetic, bufferWithGain<DSP_Amp>,
     bufferWithGain<model::amp>},
    {"AddM2S", "DSP_AddM2S", 2, 1, false, Match::Arithmetic,
     fromSource<DSP_AddM2S>, fromSource<model::addM2S>},
    {"AddM2SGain", "DSP_AddM2S(gain)", 2, 1, false, Match::Arithmetic,
     fromSourceWithGain<DSP_AddM2S>, fromSourceWithGain<model::addM2S>},
    {"AddM2SPan", "DSP_AddM2S(left, right)", 2, 1, false, Match::Arithmetic,
     fromSourceWithGains<DSP_AddM2S>, fromSourceWithGains<model::addM2S>},
    {"AddS2S", "DSP_AddS2S", 2, 2, true, Match::Arithmetic,
     fromSourceWithGain<DSP_AddS2S>, fromSourceWithGain<model::addS2S>},
};

// The entry with this id; an unknown id is a mistake in the test itself.
inline const BufferFunction& find(const char* id) {
  for (const BufferFunction& f : kAll) {
    if (std::strcmp(f.id, id) == 0) return f;
  }
  std::fprintf(stderr, "no buffer function %s\n", id);
  std::abort();
}

}  // namespace buffer_functions

#endif
