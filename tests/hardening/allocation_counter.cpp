/*
 * Replaces the C allocation functions and the global operator new and delete with versions that
 * add to one shared counter, then forward to the C library's allocator. The counter is never
 * reset, so a caller of heapOperations compares two readings: equal ones mean no replaced function
 * ran in between. It counts calls, not blocks: a plain new adds two, one in the operator and one
 * in the malloc beneath it.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// The C library's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// Constant-initialized, so allocations made by other files' static constructors are already
// counted correctly.
std::atomic<long> g_operations{0};

// Runs inside malloc itself, so it must not allocate, or it would recurse. Relaxed order still
// loses no increment between threads.
void count() { g_operations.fetch_add(1, std::memory_order_relaxed); }

void* allocateOrThrow(std::size_t size) {
  // operator new must return a non-null pointer even for size 0, where malloc may return null;
  // asking for one byte keeps that from being taken as failure.
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  void* p =
      aligned_alloc(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

long hardening::heapOperations() {
  return g_operations.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) {
  count();
  return __libc_realloc(p, size);
}

void free(void* p) {
  // Counted before the pointer is looked at, so freeing null adds one too.
  count();
  __libc_free(p);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count();
  void* p = __libc_memalign(alignment, size);
  // The error is the return value, and *out keeps its old value on failure.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

// Each operator counts itself as well as the malloc or free it uses, so a
// new that bypassed malloc would still be seen.
void* operator new(std::size_t size) {
  count();
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  count();
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count();
  // Null goes back to the caller here instead of bad_alloc.
  return malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  count();
  return malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  count();
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  count();
  return allocateAlignedOrThrow(size, alignment);
}
void operator delete(void* p) noexcept {
  count();
  free(p);
}
void operator delete[](void* p) noexcept {
  count();
  free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  count();
  free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  count();
  free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  count();
  // The alignment isn't needed: aligned blocks come from __libc_memalign, and __libc_free takes
  // those as well.
  free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  count();
  free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  count();
  free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  count();
  free(p);
}
