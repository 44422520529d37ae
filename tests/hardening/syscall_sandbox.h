// Runs a piece of code on a thread of its own under a seccomp filter that
// lets it make no system call at all: every attempt is trapped, recorded
// and refused. Linux on x86-64 or AArch64.
#ifndef BLOCKDSP_TESTS_HARDENING_SYSCALL_SANDBOX_H
#define BLOCKDSP_TESTS_HARDENING_SYSCALL_SANDBOX_H

namespace hardening {

struct SandboxReport {
  bool installed = false;  // the filter was in force when `body` ran
  bool finished = false;   // `body` returned
  int attempts = 0;        // system calls attempted (and refused)
  long firstAttempt = -1;  // number of the first one, -1 if none
};

// Calls body(context) under the filter and reports what it tried. `body`
// must not allocate or print: neither is possible without a system call.
// The thread ends with a raw exit, the one call the filter allows, so no
// thread teardown code runs under the filter. One sandbox at a time.
SandboxReport runWithoutSystemCalls(void (*body)(void*), void* context);

}  // namespace hardening

#endif
