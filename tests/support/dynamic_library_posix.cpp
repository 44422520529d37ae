/*
 * Thin wrappers over the dl* calls, with failures turned into null, false or an empty string.
 */
#include <dlfcn.h>

#include "dynamic_library.h"

namespace dynamic_library {

void* open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* find(void* handle, const char* symbol) { return dlsym(handle, symbol); }

bool close(void* handle) { return dlclose(handle) == 0; }

bool isLoaded(const char* path) {
  // RTLD_NOLOAD yields a handle only for a file already loaded, but that handle counts as a
  // reference, so it is closed again.
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

std::string fileHolding(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

std::string lastError() {
  // dlerror() clears the message it returns, so a second call in a row gets the fallback text.
  const char* why = dlerror();
  return why != nullptr ? why : "no error reported";
}

}  // namespace dynamic_library
