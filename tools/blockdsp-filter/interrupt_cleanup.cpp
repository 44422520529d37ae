/*
 * Lets a signal end the process without leaving a partly written file behind. The path is copied
 * into a static buffer and armed by a flag; the handler unlinks it only while that flag is set.
 * Both are changed under an InterruptBlocker, so the handler cannot meet a half-copied path.
 */
#include "interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "tool_error.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only while the signals are blocked, read only by the handler.
char removalPath[PATH_MAX];
volatile sig_atomic_t removalArmed = 0;

extern "C" void onInterrupt(int signal) {
  if (removalArmed) unlink(removalPath);
  // _exit runs no exit handlers and flushes no stdio, neither of which is allowed in a signal
  // handler. SIGINT, number 2, gives 130.
  _exit(128 + signal);
}

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void installInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  // A second of these signals waits while the handler runs for the first.
  action.sa_mask = interruptSignals();
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

void removeOnInterrupt(const std::string& path) {
  if (path.size() >= sizeof removalPath) {
    throw ToolError("the path '" + path + "' is too long");
  }
  InterruptBlocker blocked;
  std::memcpy(removalPath, path.c_str(), path.size() + 1);
  removalArmed = 1;
}

void keepOnInterrupt() {
  InterruptBlocker blocked;
  removalArmed = 0;
}

InterruptBlocker::InterruptBlocker() {
  const sigset_t set = interruptSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptBlocker::~InterruptBlocker() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
