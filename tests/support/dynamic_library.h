// A shared library opened at run time and its exported symbols found by
// name, as a host that loads plug-ins does: dlopen and dlsym on POSIX
// systems, LoadLibrary and GetProcAddress on Windows. A handle is the
// system's own (a dlopen handle or an HMODULE) seen as a void*.
#ifndef BLOCKDSP_TESTS_DYNAMIC_LIBRARY_H
#define BLOCKDSP_TESTS_DYNAMIC_LIBRARY_H

#include <string>

namespace dynamic_library {

// Loads the file, resolving every symbol now and keeping them out of the
// global namespace. nullptr on failure, with lastError() saying why.
void* open(const char* path);

// The address of an exported symbol, or nullptr.
void* find(void* handle, const char* symbol);

// Drops one reference taken by open(); true on success.
bool close(void* handle);

// Whether the file is loaded in this process at all, without loading it.
bool isLoaded(const char* path);

// The path of the loaded file that holds `address`, or "" if none does.
std::string fileHolding(const void* address);

// Why the last call above failed, in the system's words.
std::string lastError();

}  // namespace dynamic_library

#endif
