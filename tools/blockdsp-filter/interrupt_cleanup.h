// Removes the unfinished output when the run is interrupted: SIGINT,
// SIGTERM and SIGHUP unlink the temporary file named in advance and end
// the process with status 128 + the signal's number.
#ifndef BLOCKDSP_FILTER_INTERRUPT_CLEANUP_H
#define BLOCKDSP_FILTER_INTERRUPT_CLEANUP_H

#include <signal.h>

#include <string>

// Installs the handlers; call once, before any file is created.
void installInterruptCleanup();

// Names the file an interruption removes (at most one at a time). The path
// is copied in advance, so the handler itself only calls unlink and _exit.
void removeOnInterrupt(const std::string& path);
// Forgets that file: it was removed or renamed into place.
void keepOnInterrupt();

// Holds back the three signals while alive: for steps that must not be cut
// short, such as renaming the finished file into place. A signal that
// arrived meanwhile is handled when the blocker goes.
class InterruptBlocker {
 public:
  InterruptBlocker();
  ~InterruptBlocker();
  InterruptBlocker(const InterruptBlocker&) = delete;
  InterruptBlocker& operator=(const InterruptBlocker&) = delete;

 private:
  sigset_t previous_;  // restored as it was, so blockers may nest
};

#endif  // BLOCKDSP_FILTER_INTERRUPT_CLEANUP_H
