#include <windows.h>

#include <string>

#include "dynamic_library.h"

namespace dynamic_library {

namespace {

HMODULE module(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

// LoadLibrary resolves a DLL's imports at load time and keeps its exports
// private to whoever asks GetProcAddress, as RTLD_NOW | RTLD_LOCAL does.
void* open(const char* path) { return LoadLibraryA(path); }

void* find(void* handle, const char* symbol) {
  // GetProcAddress returns a function pointer type; the tests convert it
  // back to the function's own type before calling it.
  FARPROC address = GetProcAddress(module(handle), symbol);
  return reinterpret_cast<void*>(address);
}

bool close(void* handle) { return FreeLibrary(module(handle)) != 0; }

bool isLoaded(const char* path) {
  // GetModuleHandle takes no reference, so nothing has to be released.
  return GetModuleHandleA(path) != nullptr;
}

std::string fileHolding(const void* address) {
  HMODULE m = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &m)) {
    return "";
  }
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(m, path, sizeof path);
  return std::string(path, n);
}

std::string lastError() {
  char text[256];
  const DWORD error = GetLastError();
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, text, sizeof text, nullptr);
  return "error " + std::to_string(error) +
         (n > 0 ? ": " + std::string(text, n) : "");
}

}  // namespace dynamic_library
