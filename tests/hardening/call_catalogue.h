// Every exported function over its modes and remainder paths, as a list of
// prepared calls on buffers and records allocated up front. Performing a
// call touches only that storage, so the list can run where nothing may be
// allocated and no system call made.
#ifndef BLOCKDSP_TESTS_HARDENING_CALL_CATALOGUE_H
#define BLOCKDSP_TESTS_HARDENING_CALL_CATALOGUE_H

#include <string>
#include <vector>

#include "blockdsp.h"
#include "buffer_functions.h"

namespace hardening {

enum class Function {
  Init,
  Reset,
  InitLowpass,
  InitHighpass,
  InitBandpass,
  InitBandreject,
  Work,
  WorkStereo,
  Buffer,  // one of the buffer and mixing functions
};

struct Call {
  Function function;
  const buffer_functions::BufferFunction* buffer;  // which, for Buffer
  float* dst;
  const float* src;
  unsigned long count;  // samples or frames, as the function counts
  float g1, g2;         // gains or frequencies
  int mode;             // the filter mode, or DSP_Init's sample rate
  int tailFrames;       // the record's tail counter just before the call
  CBWState* state;
};

// Readable name of a call, for failure messages.
std::string describe(const Call& call);

// Performs one call. For the filter functions the record's tail counter is
// first set to the call's starting value (a plain store, no library code).
void perform(const Call& call);

class CallCatalogue {
 public:
  CallCatalogue();
  CallCatalogue(const CallCatalogue&) = delete;
  CallCatalogue& operator=(const CallCatalogue&) = delete;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  void addBufferCalls();
  void addFilterCalls();

  std::vector<float> dst_, src_;
  CBWState filters_[4];
  std::vector<Call> calls_;
};

}  // namespace hardening

#endif
