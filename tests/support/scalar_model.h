// A plain scalar model of every exported function, written independently of
// the library's sources as one literal loop per function, one element at a
// time, with the filter mode tested for every sample. Tests compare the
// library against it bit for bit.
//
// The arithmetic follows the library's documented choices:
// - filter output, in double from the float fields, rounded once:
//     y = float((((a0*x + a1*x1) + a2*x2) - b2*y2) - b1*y1)
//   and without the a0*x term at all when the input is silent:
//     y = float(((a1*x1 + a2*x2) - b2*y2) - b1*y1)
// - buffer and mixing functions in float: each product rounded to float,
//   then added in float.
//
// The model keeps its own sample rate, set by model::init.
#ifndef BLOCKDSP_TESTS_SCALAR_MODEL_H
#define BLOCKDSP_TESTS_SCALAR_MODEL_H

#include "blockdsp.h"

namespace model {

// The tail length: a silent call runs while tailFrames is at most this.
constexpr int kTailFrames = 256;

void init(int sampleRate);
int sampleRate();

void reset(CBWState& s);
void initLowpass(CBWState& s, float cutoff);
void initHighpass(CBWState& s, float cutoff);
void initBandpass(CBWState& s, float centre, float bandwidth);
void initBandreject(CBWState& s, float centre, float bandwidth);

bool work(CBWState& s, float* buffer, unsigned long frames, int mode);
bool workStereo(CBWState& s, float* buffer, unsigned long frames, int mode);

void zero(float* buffer, unsigned long n);
void copy(float* dst, const float* src, unsigned long n);
void copy(float* dst, const float* src, unsigned long n, float gain);
void add(float* dst, const float* src, unsigned long n);
void add(float* dst, const float* src, unsigned long n, float gain);
void amp(float* buffer, unsigned long n, float gain);

void addM2S(float* dst, const float* src, unsigned long frames);
void addM2S(float* dst, const float* src, unsigned long frames, float gain);
void addM2S(float* dst, const float* src, unsigned long frames, float leftGain,
            float rightGain);
void addS2S(float* dst, const float* src, unsigned long frames, float gain);

}  // namespace model

#endif
