// What bounds the kernels, measured on this core: the dependency chain of
// the filter recurrence, and the core's cycle time (two independent integer
// chains) for the L1 bound of the buffer functions.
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

// Runs 100 * n dependent register-to-register adds: n * 100 core cycles.
// An add of an immediate would not do: some cores fold those at register
// renaming and retire several of a chain per cycle; none folds an add whose
// operand is only known at run time.
void spinCycles(long n);
// Runs 100 * n dependent 64-bit multiplies, 3 cycles each on the x86-64
// cores of the last fifteen years (Intel since Nehalem, AMD since Zen; some
// older and small cores take 4 to 6): n * 300 core cycles, by other
// execution units than the adds, so that the two chains check each other.
void spinMultiplies(long n);

}  // namespace limits

#endif
