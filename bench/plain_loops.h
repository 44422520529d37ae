// The straightforward alternative to every processing function: the literal
// per-element loop (for the filters, the mode tested for every sample and
// the history kept in the record, the sum in the specified order, so that
// it computes the library's results). Built without vectorisation.
#ifndef BLOCKDSP_BENCH_PLAIN_LOOPS_H
#define BLOCKDSP_BENCH_PLAIN_LOOPS_H

#include "blockdsp.h"

namespace plain {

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
void addM2S(float* dst, const float* src, unsigned long frames, float left,
            float right);
void addS2S(float* dst, const float* src, unsigned long frames, float gain);

}  // namespace plain

#endif
