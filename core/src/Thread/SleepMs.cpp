#include <errno.h>
#include <sched.h>
#include <time.h>

#include "Corvanta/Thread.h"

namespace Corvanta::Thread {

bool SleepMs(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return true;
  }
  // nanosleep takes whole seconds, so no chunking is needed; an interrupted sleep goes on with
  // the time that is left.
  timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace Corvanta::Thread
