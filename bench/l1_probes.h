// The L1 bound of the buffer functions, measured rather than assumed: the
// best rate at which this core moves L1-resident data, with the widest
// vectors it has, for each pattern of loads and stores the functions use.
#ifndef BLOCKDSP_BENCH_L1_PROBES_H
#define BLOCKDSP_BENCH_L1_PROBES_H

namespace l1_probes {

// One step of a probe loads `loads` vectors and stores `stores`.
struct Pattern {
  const char* name;
  int loads, stores;
};
inline constexpr Pattern kPatterns[] = {
    {"load", 1, 0},      // acc += s
    {"store", 0, 1},     // d = c
    {"copy", 1, 1},      // d = s
    {"d+=s", 2, 1},      // d += s
    {"d0,d1+=s", 3, 2},  // d0 += s, d1 += s: one source, two sums
};
inline constexpr int kPatternCount = sizeof kPatterns / sizeof kPatterns[0];

struct Rates {
  const char* isa;                      // the instruction set of the probes
  int vectorBytes;                      // the width of their loads and stores
  double bytesPerCycle[kPatternCount];  // loaded plus stored
};

// The best rate of every probe, measured on the first call (about 30 ms),
// then kept.
const Rates& measured();

// The probe whose loads and stores come in the ratio loadBytes :
// storeBytes, or -1 if none does.
int patternFor(int loadBytes, int storeBytes);
// The bytes one pass of a probe loads and stores.
double bytesPerPass(int pattern);
// Runs `passes` passes of a probe, with the widest vectors: a peer that
// moves data as fast as this core can in that pattern.
void run(int pattern, long passes);

}  // namespace l1_probes

#endif
