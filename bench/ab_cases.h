// What the A/B comparison times: every one of the library's 18 exported
// functions, each in one or more call patterns, as a pair of kernels, one
// per loaded copy of the library, that run the same calls on the same data.
#ifndef BLOCKDSP_BENCH_AB_CASES_H
#define BLOCKDSP_BENCH_AB_CASES_H

#include <functional>
#include <string>
#include <vector>

#include "library_functions.h"

namespace ab {

// Runs the case's call `reps` times back to back.
using Kernel = std::function<void(long reps)>;

struct Case {
  std::string function;  // e.g. "AddM2S.pan"
  long size;             // samples or frames per call; 0: not a block call
  std::string layout;    // "aligned", "+4 B" (both buffers), or ""
  Kernel older, newer;   // the same calls through each copy
};

// What to build beside the defaults.
struct CaseOptions {
  bool smoke = false;  // the first block size only
  // Cache lines to move each buffer by: 0 puts each buffer at the start of
  // its allocation; any other value moves each one by a number of cache
  // lines (0..63) drawn from it, so that runs with different layouts time
  // the same cases on buffers placed differently against each other and
  // against pages.
  unsigned layout = 0;
  // The block sizes of the buffer and mixing functions; empty: 64, 256
  // and 2048.
  std::vector<long> sizes;
  bool alignedOnly = false;  // no "+4 B" cases
};

// The filters in modes 3 and 2, mono and stereo, at 256 frames; every
// buffer and mixing function at each block size (samples or frames), with
// buffers on a 64-byte boundary and 4 bytes past one; the sample-rate
// setting, the reset and the four designs.
std::vector<Case> buildCases(const LibraryFunctions& older,
                             const LibraryFunctions& newer,
                             const CaseOptions& options);

}  // namespace ab

#endif
