// The core's clock as the benchmarks see it: read from two dependent
// integer chains run by different execution units (limits.h), which must
// agree, and used to turn a measured time into core cycles. The benchmarks
// count cycles with the chain of adds; the multiplies check it.
#ifndef BLOCKDSP_BENCH_CORE_CLOCK_H
#define BLOCKDSP_BENCH_CORE_CLOCK_H

namespace core_clock {

struct Reading {
  double addGhz;       // from the chain of register-to-register adds
  double multiplyGhz;  // from the chain of multiplies
  // |add / multiply - 1|: above kMaxDisagreement, cycle figures are void.
  double disagreement;
};
inline constexpr double kMaxDisagreement = 0.03;

// Medians over alternating rounds of the two chains.
Reading read();

}  // namespace core_clock

#endif
