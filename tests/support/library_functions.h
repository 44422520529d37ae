// The library's functions as plain pointers, looked up by their exported
// (mangled) names in a library file opened at run time (dynamic_library.h),
// as a host that loads it as a plug-in does.
#ifndef BLOCKDSP_TESTS_LIBRARY_FUNCTIONS_H
#define BLOCKDSP_TESTS_LIBRARY_FUNCTIONS_H

#include <string>

#include "blockdsp.h"

struct LibraryFunctions {
  void (*init)(int);
  void (*reset)(CBWState&);
  void (*initLowpass)(CBWState&, float);
  void (*initHighpass)(CBWState&, float);
  void (*initBandpass)(CBWState&, float, float);
  void (*initBandreject)(CBWState&, float, float);
  bool (*work)(CBWState&, float*, unsigned long, int);
  bool (*workStereo)(CBWState&, float*, unsigned long, int);
  void (*zero)(float*, unsigned long);
  void (*copy)(float*, const float*, unsigned long);
  void (*copyGain)(float*, const float*, unsigned long, float);
  void (*add)(float*, const float*, unsigned long);
  void (*addGain)(float*, const float*, unsigned long, float);
  void (*amp)(float*, unsigned long, float);
  void (*addM2S)(float*, const float*, unsigned long);
  void (*addM2SGain)(float*, const float*, unsigned long, float);
  void (*addM2SPan)(float*, const float*, unsigned long, float, float);
  void (*addS2S)(float*, const float*, unsigned long, float);
};

// Looks up every function in `handle` (from dynamic_library::open) and
// fills `out`.
// Returns an empty string when all were found, otherwise " missing <name>"
// for each one that was not.
std::string resolveLibraryFunctions(void* handle, LibraryFunctions& out);

#endif
