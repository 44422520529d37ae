/*
 * Fills a LibraryFunctions from an open library, one table entry per field, and gathers the names
 * that were not found.
 */
#include "library_functions.h"

#include "dynamic_library.h"
#include "exported_functions.h"

namespace {

// Function is deduced from the field, so the address takes the field's type unchecked. A missing
// symbol leaves the field null and the lookup goes on, so one run reports them all.
template <typename Function>
void resolve(void* handle, const char* symbol, Function*& out,
             std::string& missing) {
  void* address = dynamic_library::find(handle, symbol);
  if (address == nullptr) missing += std::string(" missing ") + symbol;
  out = reinterpret_cast<Function*>(address);
}

}  // namespace

// The pointers are usable only while the library stays loaded.
std::string resolveLibraryFunctions(void* handle, LibraryFunctions& out) {
  // kExportedFunctions lists the functions in the order of the fields.
  const auto& f = kExportedFunctions;
  std::string missing;
  resolve(handle, f[0].symbol, out.init, missing);
  resolve(handle, f[1].symbol, out.reset, missing);
  resolve(handle, f[2].symbol, out.initLowpass, missing);
  resolve(handle, f[3].symbol, out.initHighpass, missing);
  resolve(handle, f[4].symbol, out.initBandpass, missing);
  resolve(handle, f[5].symbol, out.initBandreject, missing);
  resolve(handle, f[6].symbol, out.work, missing);
  resolve(handle, f[7].symbol, out.workStereo, missing);
  resolve(handle, f[8].symbol, out.zero, missing);
  // Overloads share a source name, so only the index tells them apart: entry 9 is DSP_Copy without
  // a gain, entry 10 the one with it.
  resolve(handle, f[9].symbol, out.copy, missing);
  resolve(handle, f[10].symbol, out.copyGain, missing);
  resolve(handle, f[11].symbol, out.add, missing);
  resolve(handle, f[12].symbol, out.addGain, missing);
  resolve(handle, f[13].symbol, out.amp, missing);
  resolve(handle, f[14].symbol, out.addM2S, missing);
  resolve(handle, f[15].symbol, out.addM2SGain, missing);
  resolve(handle, f[16].symbol, out.addM2SPan, missing);
  resolve(handle, f[17].symbol, out.addS2S, missing);
  return missing;
}
