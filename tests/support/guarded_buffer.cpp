#include "guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace guarded {

namespace {

std::size_t pageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t roundUp(std::size_t bytes, std::size_t page) {
  return (bytes + page - 1) / page * page;
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::abort();
}

int protection(Access access) {
  switch (access) {
    case Access::ReadWrite:
      return PROT_READ | PROT_WRITE;
    case Access::ReadOnly:
      return PROT_READ;
    case Access::None:
      break;
  }
  return PROT_NONE;
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t count, Guard guard, std::size_t align)
    : count_(count) {
  const std::size_t page = pageSize();
  const std::size_t floatBytes = sizeof(float);
  align %= 8;
  // Floats between the buffer and the guard page that keep the requested
  // start alignment (see the header).
  const std::size_t slack =
      guard == Guard::After ? (8 - (count + align) % 8) % 8 : align;
  std::size_t dataBytes = roundUp((count + slack) * floatBytes, page);
  if (guard == Guard::Before && dataBytes == 0) dataBytes = page;
  mapBytes_ = dataBytes + page;
  void* map = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) die("mmap");
  map_ = static_cast<unsigned char*>(map);
  pageBytes_ = dataBytes;
  unsigned char* guardPage;
  if (guard == Guard::After) {
    pages_ = map_;
    guardPage = map_ + dataBytes;
    data_ = reinterpret_cast<float*>(guardPage) - (count + slack);
  } else {
    guardPage = map_;
    pages_ = map_ + page;
    data_ = reinterpret_cast<float*>(pages_) + slack;
  }
  if (mprotect(guardPage, page, PROT_NONE) != 0) die("mprotect");
  // Canaries everywhere, then the buffer itself starts zeroed.
  float* all = reinterpret_cast<float*>(pages_);
  for (std::size_t i = 0; i < pageBytes_ / floatBytes; ++i) {
    std::memcpy(all + i, &kCanaryBits, sizeof kCanaryBits);
  }
  if (count > 0) std::memset(data_, 0, count * floatBytes);
}

GuardedBuffer::~GuardedBuffer() { munmap(map_, mapBytes_); }

void GuardedBuffer::setAccess(Access access) {
  if (pageBytes_ == 0) return;
  if (mprotect(pages_, pageBytes_, protection(access)) != 0) die("mprotect");
}

bool GuardedBuffer::outsideIntact() const {
  const float* all = reinterpret_cast<const float*>(pages_);
  const std::size_t total = pageBytes_ / sizeof(float);
  const std::size_t first = static_cast<std::size_t>(data_ - all);
  for (std::size_t i = 0; i < total; ++i) {
    if (i >= first && i < first + count_) continue;
    std::uint32_t bits;
    std::memcpy(&bits, all + i, sizeof bits);
    if (bits != kCanaryBits) return false;
  }
  return true;
}

}  // namespace guarded
