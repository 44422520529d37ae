// Counts heap operations. With glibc, linking allocation_counter.cpp into an
// executable replaces malloc, calloc, realloc, free, the aligned allocators
// and every operator new and delete of the whole process with versions that
// count, then hand the work to the C library. On Windows,
// allocation_counter_windows.cpp redirects the library DLL's imports of the
// C and Win32 heap functions to counting wrappers instead: what it counts
// is every heap operation the library itself makes.
#ifndef BLOCKDSP_TESTS_HARDENING_ALLOCATION_COUNTER_H
#define BLOCKDSP_TESTS_HARDENING_ALLOCATION_COUNTER_H

#include <string>
#include <vector>

namespace hardening {

// Heap operations (allocations and releases alike) since the process began.
long heapOperations();

#if defined(_WIN32)
// The library DLL's heap imports that now lead to the counter.
std::vector<std::string> redirectedHeapImports();
// Imports whose names read like heap functions (alloc, free, dup) that the
// counter has no wrapper for; each would be a heap operation it missed.
std::vector<std::string> unredirectedHeapImports();
// What the library DLL's import slot for `name` holds now, or nullptr.
void* libraryImportSlot(const char* name);
#endif

}  // namespace hardening

#endif
