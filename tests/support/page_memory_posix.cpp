/*
 * Page memory from mmap, where a refused mapping, protection change or release prints the system's
 * reason and aborts.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "page_memory.h"

namespace pages {

namespace {

[[noreturn]] void die(const char* what) {
  // perror() reads errno, so nothing that could change it may run between the failed call and
  // this.
  std::perror(what);
  std::abort();
}

int flags(Protection protection) {
  switch (protection) {
    case Protection::ReadWrite:
      return PROT_READ | PROT_WRITE;
    case Protection::ReadOnly:
      return PROT_READ;
    case Protection::None:
      break;
  }
  return PROT_NONE;
}

}  // namespace

std::size_t pageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void* allocate(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not as a null pointer. A size of 0 fails too.
  if (p == MAP_FAILED) die("mmap");
  return p;
}

void protect(void* start, std::size_t bytes, Protection protection) {
  if (mprotect(start, bytes, flags(protection)) != 0) die("mprotect");
}

void release(void* start, std::size_t bytes) {
  // One call may span pages of differing protection, such as data pages and their guard.
  if (munmap(start, bytes) != 0) die("munmap");
}

}  // namespace pages
