#include "Corvanta/Lock.h"

namespace Corvanta::Lock {

// The first entrant runs the function; the others block on the done flag (a futex-style wait,
// not a poll) until it has completed.
void CallOnce(OnceState* state, void (*function)(uintptr_t), uintptr_t argument) {
  if (state->done.load(std::memory_order_acquire)) return;
  if (state->entrants.fetch_add(1, std::memory_order_acq_rel) == 0) {
    function(argument);
    state->done.store(1, std::memory_order_release);
    state->done.notify_all();
    return;
  }
  while (!state->done.load(std::memory_order_acquire)) state->done.wait(0, std::memory_order_acquire);
}

}  // namespace Corvanta::Lock
