// Interrupting a blocked thread with a signal whose handler does nothing, so that the system call
// it sleeps in fails with EINTR.
#pragma once
#include <pthread.h>
#include <signal.h>

namespace Corvanta::Test {

inline void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the interrupted call returns EINTR
  sigaction(SIGUSR1, &action, nullptr);
}

inline void Interrupt(pthread_t thread) { pthread_kill(thread, SIGUSR1); }

}  // namespace Corvanta::Test
