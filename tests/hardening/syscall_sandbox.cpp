#include "syscall_sandbox.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

namespace hardening {

namespace {

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the system call sandbox knows x86-64 and AArch64 only"
#endif

std::atomic<int> g_attempts{0};
std::atomic<long> g_firstAttempt{-1};

// SIGSYS from the filter: note the call and let it fail with ENOSYS.
void onTrappedCall(int, siginfo_t* info, void* context) {
  g_attempts.fetch_add(1);
  long expected = -1;
  g_firstAttempt.compare_exchange_strong(expected, info->si_syscall);
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  uc->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
#else
  uc->uc_mcontext.regs[0] = static_cast<unsigned long>(-ENOSYS);
#endif
}

// Allows exit (to end the thread) and rt_sigreturn (to come back from the
// trap handler); traps everything else. Another architecture's calls are
// fatal.
bool installFilter() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigreturn, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog fprog{};
  fprog.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
  fprog.filter = program;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

}  // namespace

SandboxReport runWithoutSystemCalls(void (*body)(void*), void* context) {
  struct sigaction trap {};
  trap.sa_sigaction = onTrappedCall;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  struct sigaction previous {};
  sigaction(SIGSYS, &trap, &previous);
  g_attempts.store(0);
  g_firstAttempt.store(-1);

  std::atomic<bool> installed{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    if (installFilter()) {
      installed.store(true);
      body(context);
      finished.store(true);
    }
    // Ends this thread without the library's thread teardown. The kernel
    // still clears the thread id, which is all that join() waits for.
    syscall(SYS_exit, 0);
  });
  worker.join();
  sigaction(SIGSYS, &previous, nullptr);

  SandboxReport report;
  report.installed = installed.load();
  report.finished = finished.load();
  report.attempts = g_attempts.load();
  report.firstAttempt = g_firstAttempt.load();
  return report;
}

}  // namespace hardening
