// Whole pages of memory straight from the operating system, with their
// protection changed page by page: what guard pages are made of. mmap and
// mprotect on POSIX systems, VirtualAlloc and VirtualProtect on Windows.
// Every function aborts with a message if the system refuses.
#ifndef BLOCKDSP_TESTS_PAGE_MEMORY_H
#define BLOCKDSP_TESTS_PAGE_MEMORY_H

#include <cstddef>

namespace pages {

// What a range of pages allows.
enum class Protection { ReadWrite, ReadOnly, None };

// The size of one page in bytes.
std::size_t pageSize();

// `bytes` (a multiple of pageSize()) of zeroed, readable and writable
// memory that starts on a page boundary.
void* allocate(std::size_t bytes);

// Changes the protection of the whole pages in [start, start + bytes).
void protect(void* start, std::size_t bytes, Protection protection);

// Gives back the `bytes` that allocate() returned at `start`.
void release(void* start, std::size_t bytes);

}  // namespace pages

#endif
