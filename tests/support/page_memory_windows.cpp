#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "page_memory.h"

namespace pages {

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "%s failed: error %lu\n", what, GetLastError());
  std::abort();
}

DWORD flags(Protection protection) {
  switch (protection) {
    case Protection::ReadWrite:
      return PAGE_READWRITE;
    case Protection::ReadOnly:
      return PAGE_READONLY;
    case Protection::None:
      break;
  }
  return PAGE_NOACCESS;
}

}  // namespace

// Allocations are made in whole pages: VirtualAlloc reserves address space
// at its coarser allocation granularity, but commits and protects pages.
std::size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

void* allocate(std::size_t bytes) {
  void* p =
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) die("VirtualAlloc");
  return p;
}

void protect(void* start, std::size_t bytes, Protection protection) {
  DWORD previous;
  if (!VirtualProtect(start, bytes, flags(protection), &previous)) {
    die("VirtualProtect");
  }
}

void release(void* start, std::size_t) {
  if (!VirtualFree(start, 0, MEM_RELEASE)) die("VirtualFree");
}

}  // namespace pages
