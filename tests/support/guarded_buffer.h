// Float buffers placed next to an inaccessible page, so that a
// read or write one element out of bounds faults at once.
//
//   GuardedBuffer b(n);                  // guard page right after b[n - 1]
//   GuardedBuffer b(n, Guard::Before);   // guard page right before b[0]
//   GuardedBuffer b(n, side, a);         // start a floats past a 64-byte
//                                        // boundary (a = 0..15)
//
// A page boundary is 64-byte aligned, so the end of a buffer can touch the
// guard page only when the start alignment and the count agree. With
// Guard::After and an alignment the guard therefore starts at the first
// 64-byte boundary at or after the end: it follows the end directly whenever
// (n + a) is a multiple of 16, and otherwise fewer than 16 floats lie
// between.
// With Guard::Before the a floats before the start lie between the guard and
// the buffer; a = 0 puts the guard right before b[0]. Every accessible float
// outside [data(), data() + n) holds a fixed canary pattern that
// outsideIntact() checks, so stray writes there are caught as well.
//
// A count of 0 is allowed; with Guard::After and no alignment, data() then
// points at the guard page itself, so any access at all faults.
#ifndef BLOCKDSP_TESTS_GUARDED_BUFFER_H
#define BLOCKDSP_TESTS_GUARDED_BUFFER_H

#include <cstddef>
#include <cstdint>

#include "page_memory.h"

namespace guarded {

enum class Guard { After, Before };

// What the data pages allow (ReadWrite, ReadOnly or None); the guard page
// never allows anything.
using Access = pages::Protection;

// Start alignments are counted in floats past a boundary of this many
// floats (64 bytes: the widest vector, and a cache line).
constexpr std::size_t kAlignmentFloats = 16;

// The bit pattern of every accessible float outside the buffer.
constexpr std::uint32_t kCanaryBits = 0x7fa5c3e1u;  // a signalling NaN

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t count, Guard guard = Guard::After,
                         std::size_t align = 0);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  float* data() { return data_; }
  const float* data() const { return data_; }
  std::size_t size() const { return count_; }
  float& operator[](std::size_t i) { return data_[i]; }
  float operator[](std::size_t i) const { return data_[i]; }
  float* begin() { return data_; }
  float* end() { return data_ + count_; }

  // Changes the protection of the data pages (the canaries included), e.g.
  // ReadOnly for a source, None for a buffer that must not be touched.
  void setAccess(Access access);

  // True when every accessible float outside the buffer still holds the
  // canary pattern. Needs the data pages readable.
  bool outsideIntact() const;

 private:
  unsigned char* map_ = nullptr;  // the whole mapping
  std::size_t mapBytes_ = 0;
  unsigned char* pages_ = nullptr;  // the data pages (not the guard)
  std::size_t pageBytes_ = 0;
  float* data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace guarded

#endif
