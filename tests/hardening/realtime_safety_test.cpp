// Every exported function, over its modes and remainder paths, is safe on a
// real-time audio thread: it allocates nothing, makes no system call and
// leaves the floating-point environment as it found it.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "call_catalogue.h"

// The heap counter replaces the C library's allocator through glibc's own
// entry points, or redirects the DLL's heap imports on Windows; the sandbox
// is a seccomp filter, which only Linux has.
#if defined(__GLIBC__) || defined(_WIN32)
#define BLOCKDSP_COUNTS_HEAP_OPERATIONS 1
#include "allocation_counter.h"
#endif
#if defined(__linux__)
#define BLOCKDSP_HAS_SYSCALL_SANDBOX 1
#include <sys/syscall.h>
#include <unistd.h>

#include "syscall_sandbox.h"
#endif

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using hardening::Call;
using hardening::CallCatalogue;

// ---- Allocation -----------------------------------------------------------

#if defined(BLOCKDSP_COUNTS_HEAP_OPERATIONS) && defined(__GLIBC__)
void* volatile g_escape;  // keeps the compiler from eliding a new/delete pair

TEST(RealtimeSafety, CounterSeesEveryKindOfHeapOperation) {
  const auto seen = [](auto&& operation) {
    const long before = hardening::heapOperations();
    operation();
    return hardening::heapOperations() - before;
  };
  EXPECT_GE(seen([] {
              g_escape = std::malloc(16);
              std::free(g_escape);
            }),
            2);
  EXPECT_GE(seen([] {
              g_escape = std::calloc(4, 4);
              std::free(g_escape);
            }),
            2);
  EXPECT_GE(seen([] {
              g_escape = std::realloc(nullptr, 8);
              std::free(g_escape);
            }),
            2);
  EXPECT_GE(seen([] {
              g_escape = new int(1);
              delete static_cast<int*>(g_escape);
            }),
            2);
  EXPECT_GE(seen([] {
              g_escape = new double[3];
              delete[] static_cast<double*>(g_escape);
            }),
            2);
  EXPECT_GE(seen([] {
              std::vector<char> v(1000);
              g_escape = v.data();
            }),
            2);
}
#endif

#if defined(BLOCKDSP_COUNTS_HEAP_OPERATIONS) && defined(_WIN32)
// The library's heap imports lead to the counter: calling through the DLL's
// own import slots, as its code would, is counted. The C runtime linked
// into every DLL imports some of them, so there is always one to try.
TEST(RealtimeSafety, CounterSeesTheLibrarysHeapImports) {
  const std::vector<std::string> redirected =
      hardening::redirectedHeapImports();
  ASSERT_FALSE(redirected.empty()) << "no heap import redirected";
  EXPECT_EQ(hardening::unredirectedHeapImports(), std::vector<std::string>{})
      << "heap imports the counter does not see";
  using Calloc = void* (*)(std::size_t, std::size_t);
  using Free = void (*)(void*);
  const auto callocSlot =
      reinterpret_cast<Calloc>(hardening::libraryImportSlot("calloc"));
  const auto freeSlot =
      reinterpret_cast<Free>(hardening::libraryImportSlot("free"));
  ASSERT_NE(callocSlot, nullptr) << "the library imports no calloc";
  ASSERT_NE(freeSlot, nullptr) << "the library imports no free";
  const long before = hardening::heapOperations();
  freeSlot(callocSlot(4, 4));
  EXPECT_EQ(hardening::heapOperations() - before, 2);
}
#endif

#if defined(BLOCKDSP_COUNTS_HEAP_OPERATIONS)
TEST(RealtimeSafety, NoCallAllocates) {
  CallCatalogue catalogue;
  for (const Call& call : catalogue.calls()) {
    const long before = hardening::heapOperations();
    hardening::perform(call);
    const long after = hardening::heapOperations();
    EXPECT_EQ(after, before) << hardening::describe(call);
  }
}
#else
TEST(RealtimeSafety, NoCallAllocates) {
  GTEST_SKIP() << "no heap counter here: it replaces malloc through glibc's "
                  "__libc_malloc family, or redirects a Windows DLL's "
                  "imports, and this is neither";
}
#endif

// ---- System calls ---------------------------------------------------------

#if defined(BLOCKDSP_HAS_SYSCALL_SANDBOX)
TEST(RealtimeSafety, SandboxReportsASystemCall) {
  const hardening::SandboxReport report = hardening::runWithoutSystemCalls(
      [](void*) { syscall(SYS_getppid); }, nullptr);
  ASSERT_TRUE(report.installed);
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(report.attempts, 1);
  EXPECT_EQ(report.firstAttempt, SYS_getppid);
}

TEST(RealtimeSafety, NoCallMakesASystemCall) {
  CallCatalogue catalogue;
  const hardening::SandboxReport report = hardening::runWithoutSystemCalls(
      [](void* context) {
        for (const Call& call : static_cast<CallCatalogue*>(context)->calls()) {
          hardening::perform(call);
        }
      },
      &catalogue);
  ASSERT_TRUE(report.installed);
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(report.attempts, 0)
      << "first system call attempted: " << report.firstAttempt;
}
#else
TEST(RealtimeSafety, NoCallMakesASystemCall) {
  GTEST_SKIP() << "no system call sandbox here: it is a seccomp filter, and "
                  "seccomp exists only on Linux";
}
#endif

// ---- Floating-point environment ------------------------------------------

// The control and status state: x87 control and status words and MXCSR.
struct FpState {
  unsigned x87Control = 0;
  unsigned x87Status = 0;
  unsigned mxcsr = 0;
};

FpState readFpState() {
  FpState s;
  std::fenv_t env;
  std::fegetenv(&env);
#if defined(__x86_64__) && (defined(__GLIBC__) || defined(__MINGW32__))
  s.x87Control = env.__control_word;
  s.x87Status = env.__status_word;
#endif
#if defined(__SSE__)
  s.mxcsr = _mm_getcsr();
#endif
  return s;
}

constexpr unsigned kMxcsrFlags = 0x3f;  // the sticky exception flags
constexpr unsigned kX87Flags = 0x3f;    // the same in the x87 word
// The x87 condition codes C0 to C3 describe the last x87 instruction's
// result, like a comparison's outcome; they are neither settings nor flags.
// A C library whose tan or cos runs on the x87 unit (MinGW-w64's) changes
// them, so they are not compared.
constexpr unsigned kX87ConditionCodes = 0x4700;
constexpr unsigned kFlushAndDenormalsZero = 0x8040;  // FTZ and DAZ

struct Environment {
  const char* name;
  int rounding;
  bool flushToZero;  // FTZ and DAZ set
  bool flagsRaised;  // every exception flag already set
};

// With every flag already raised the arithmetic cannot change the state at
// all, so it must come back bit for bit. With the flags clear, arithmetic
// raises them as IEEE 754 requires (inexact, invalid on NaN input, ...);
// those flags are results, not settings, so only the settings must match.
const Environment kEnvironments[] = {
    {"nearest", FE_TONEAREST, false, false},
    {"nearest, flags raised", FE_TONEAREST, false, true},
    {"upward", FE_UPWARD, false, false},
    {"downward, flags raised", FE_DOWNWARD, false, true},
    {"toward zero", FE_TOWARDZERO, false, false},
    {"nearest, FTZ+DAZ", FE_TONEAREST, true, false},
    {"upward, FTZ+DAZ, flags raised", FE_UPWARD, true, true},
};

TEST(RealtimeSafety, NoCallChangesTheFloatingPointEnvironment) {
  CallCatalogue catalogue;
  std::fenv_t original;
  std::fegetenv(&original);
  for (const Environment& e : kEnvironments) {
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(e.rounding);
    if (e.flagsRaised) std::feraiseexcept(FE_ALL_EXCEPT);
#if defined(__SSE__)
    // feraiseexcept may raise some flags on the x87 unit only.
    if (e.flagsRaised) _mm_setcsr(_mm_getcsr() | kMxcsrFlags);
    if (e.flushToZero) _mm_setcsr(_mm_getcsr() | kFlushAndDenormalsZero);
#endif
    std::fenv_t start;
    std::fegetenv(&start);
    const FpState expected = readFpState();
    const unsigned mxcsrMask = e.flagsRaised ? ~0u : ~kMxcsrFlags;
    const unsigned x87Mask =
        (e.flagsRaised ? ~0u : ~kX87Flags) & ~kX87ConditionCodes;
    for (const Call& call : catalogue.calls()) {
      std::fesetenv(&start);
      hardening::perform(call);
      const FpState actual = readFpState();
      std::fesetenv(&original);  // so that the reporting runs normally
      EXPECT_EQ(actual.mxcsr & mxcsrMask, expected.mxcsr & mxcsrMask)
          << e.name << ": " << hardening::describe(call);
      EXPECT_EQ(actual.x87Control, expected.x87Control)
          << e.name << ": " << hardening::describe(call);
      EXPECT_EQ(actual.x87Status & x87Mask, expected.x87Status & x87Mask)
          << e.name << ": " << hardening::describe(call);
    }
  }
  std::fesetenv(&original);
}

}  // namespace
