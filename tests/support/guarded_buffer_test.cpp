// The guard pages themselves: an access one element outside a guarded
// buffer, or one its protection forbids, ends the process at once, and a
// stray write into the slack beside the buffer is seen by outsideIntact().
// Every differential test relies on this, on each system's own way of
// protecting pages.
#include "guarded_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using guarded::Access;
using guarded::Guard;
using guarded::GuardedBuffer;

float readAt(const float* p) { return *static_cast<const volatile float*>(p); }
void writeAt(float* p) { *static_cast<volatile float*>(p) = 1.0f; }

// Where the framework has no death tests (WebAssembly, which has neither
// processes nor page protection: there only the canaries watch the
// buffers), the faults go untested.
#if GTEST_HAS_DEATH_TEST
// A faulting process on Windows is handed to the system's debugger (under
// Wine, winedbg with a register dump); the dying child ends at once with
// the fault's code instead.
void endQuietlyOnFault() {
#if defined(_WIN32)
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* e) -> LONG {
    TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
  });
#endif
}

struct FaultCase {
  const char* name;
  std::size_t count;
  Guard guard;
  std::size_t align;
  Access access;
  bool write;
  std::ptrdiff_t index;  // relative to data()
};

// Counts and alignments for which the guard touches the buffer directly
// (see guarded_buffer.h: count + align a multiple of kAlignmentFloats).
const FaultCase kFaults[] = {
    {"read one past the end", 64, Guard::After, 0, Access::ReadWrite, false,
     64},
    {"write one past the end", guarded::kAlignmentFloats - 3, Guard::After, 3,
     Access::ReadWrite, true, guarded::kAlignmentFloats - 3},
    {"read one before the start", 16, Guard::Before, 0, Access::ReadWrite,
     false, -1},
    {"write one before the start", 1, Guard::Before, 0, Access::ReadWrite, true,
     -1},
    {"write into a read-only buffer", 8, Guard::After, 0, Access::ReadOnly,
     true, 0},
    {"read from an inaccessible buffer", 8, Guard::After, 0, Access::None,
     false, 7},
    {"read at an empty buffer", 0, Guard::After, 0, Access::ReadWrite, false,
     0},
};

TEST(GuardedBufferDeathTest, ForbiddenAccessFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    GuardedBuffer b(c.count, c.guard, c.align);
    b.setAccess(c.access);
    float* p = b.data() + c.index;
    if (c.write) {
      EXPECT_DEATH((endQuietlyOnFault(), writeAt(p)), "");
    } else {
      EXPECT_DEATH((endQuietlyOnFault(), static_cast<void>(readAt(p))), "");
    }
  }
}
#endif  // GTEST_HAS_DEATH_TEST

// The same accesses inside the buffer are fine, so the faults above come
// from the guard and the protection, not from the buffer.
TEST(GuardedBuffer, AllowedAccessWorks) {
  GuardedBuffer after(64), before(16, Guard::Before);
  writeAt(after.data() + 63);
  writeAt(before.data());
  EXPECT_EQ(readAt(after.data() + 63), 1.0f);
  EXPECT_EQ(readAt(before.data()), 1.0f);
  GuardedBuffer readOnly(8);
  readOnly.setAccess(Access::ReadOnly);
  EXPECT_EQ(readAt(readOnly.data() + 7), 0.0f);
}

TEST(GuardedBuffer, SlackWriteIsSeen) {
  GuardedBuffer b(5, Guard::After, 1);  // slack after the end
  EXPECT_TRUE(b.outsideIntact());
  writeAt(b.data() + 5);
  EXPECT_FALSE(b.outsideIntact());
  GuardedBuffer c(3, Guard::Before, 2);  // two floats before the start
  writeAt(c.data() - 1);
  EXPECT_FALSE(c.outsideIntact());
}

}  // namespace
