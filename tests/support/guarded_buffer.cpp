/*
 * Maps the data pages and one guard page as a single block, and places the floats so that they end
 * or start at the guard. The constructor fills the data pages with canaries before it zeroes the
 * buffer, and outsideIntact() later looks for changed ones.
 */
#include "guarded_buffer.h"

#include <cstring>

namespace guarded {

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t page) {
  return (bytes + page - 1) / page * page;
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t count, Guard guard, std::size_t align)
    : count_(count) {
  const std::size_t page = pages::pageSize();
  const std::size_t floatBytes = sizeof(float);
  align %= kAlignmentFloats;
  // Floats between the buffer and the guard page that keep the requested
  // start alignment (see the header).
  const std::size_t slack =
      guard == Guard::After
          ? (kAlignmentFloats - (count + align) % kAlignmentFloats) %
                kAlignmentFloats
          : align;
  // Zero floats with no slack need zero data pages.
  std::size_t dataBytes = roundUp((count + slack) * floatBytes, page);
  // Guard::Before puts data() after the guard page, so an empty buffer still gets a page there to
  // point at.
  if (guard == Guard::Before && dataBytes == 0) dataBytes = page;
  mapBytes_ = dataBytes + page;
  map_ = static_cast<unsigned char*>(pages::allocate(mapBytes_));
  pageBytes_ = dataBytes;
  unsigned char* guardPage;
  if (guard == Guard::After) {
    pages_ = map_;
    guardPage = map_ + dataBytes;
    // For count 5 and align 1 the slack is 10, so the buffer starts 15 floats before the guard,
    // which is 1 float past a 64-byte boundary.
    data_ = reinterpret_cast<float*>(guardPage) - (count + slack);
  } else {
    guardPage = map_;
    pages_ = map_ + page;
    data_ = reinterpret_cast<float*>(pages_) + slack;
  }
  pages::protect(guardPage, page, pages::Protection::None);
  // Canaries everywhere, then the buffer itself starts zeroed.
  float* all = reinterpret_cast<float*>(pages_);
  for (std::size_t i = 0; i < pageBytes_ / floatBytes; ++i) {
    // Copied as bytes, since a float assignment may quiet a signalling NaN on some targets.
    std::memcpy(all + i, &kCanaryBits, sizeof kCanaryBits);
  }
  if (count > 0) std::memset(data_, 0, count * floatBytes);
}

GuardedBuffer::~GuardedBuffer() { pages::release(map_, mapBytes_); }

void GuardedBuffer::setAccess(Access access) {
  // Without data pages, pages_ is the guard page itself.
  if (pageBytes_ == 0) return;
  pages::protect(pages_, pageBytes_, access);
}

bool GuardedBuffer::outsideIntact() const {
  const float* all = reinterpret_cast<const float*>(pages_);
  const std::size_t total = pageBytes_ / sizeof(float);
  // With 4096-byte pages, count 5 and align 1, first is 1024 - 15 = 1009, and floats 1009 to 1013
  // are skipped.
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
