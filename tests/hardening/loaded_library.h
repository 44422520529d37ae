// The library opened at run time (dlopen, LoadLibrary), its functions found
// by their exported names, as a host that loads it as a plug-in would.
#ifndef BLOCKDSP_TESTS_HARDENING_LOADED_LIBRARY_H
#define BLOCKDSP_TESTS_HARDENING_LOADED_LIBRARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "blockdsp.h"
#include "library_functions.h"

namespace hardening {

using Api = LibraryFunctions;

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Whether the file loaded and every function was found; error() says
  // what failed otherwise.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const Api& api() const { return api_; }

  // Whether the file is loaded in this process at all.
  static bool isLoaded(const std::string& path);

 private:
  void* handle_ = nullptr;
  bool ok_ = false;
  std::string error_;
  Api api_{};
};

// The four designs at the sample rate in force, read back as bits.
std::vector<std::uint32_t> designBits(const Api& api);

// Designs, filters (mono and stereo, every mode, past the tail) and runs the
// buffer and mixing functions over fixed inputs; returns every resulting
// bit. Leaves the sample rate as it found it.
std::vector<std::uint32_t> behaviourBits(const Api& api);

}  // namespace hardening

#endif
