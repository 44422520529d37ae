// What bounds the kernels, measured on this core: the dependency chain of
// the filter recurrence, and the core's cycle time for the L1 bound of the
// buffer functions.
#ifndef BLOCKDSP_BENCH_LIMITS_H
#define BLOCKDSP_BENCH_LIMITS_H

namespace limits {

// The chain any bit-exact implementation of the recurrence pays per sample:
// y = float(t - b1 * double(y)), with t formed off the chain. Writes the n
// outputs; returns the last.
float latencyChain(const double* t, float* out, unsigned long n, double b1,
                   float y);
// The same with the multiply and subtract as one FMA (exact either way: the
// product of two floats fits a double). Only on a CPU with FMA.
float latencyChainFma(const double* t, float* out, unsigned long n, double b1,
                      float y);
bool cpuHasFma();

// Runs 100 * n dependent one-cycle integer adds: n * 100 core cycles.
void spinCycles(long n);

}  // namespace limits

#endif
