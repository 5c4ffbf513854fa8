/*
 * Sequentially consistent wrappers over the compiler's atomic builtins; both counters return the
 * new value.
 */
#include "Corvanta/Lock.h"

namespace Corvanta::Lock {

int32_t AtomicIncrement(int32_t* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

int32_t AtomicDecrement(int32_t* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

// On a mismatch only false comes back: expected is a local copy.
bool AtomicCompareAndSwap(int32_t expected, int32_t desired, int32_t* value) {
  return __atomic_compare_exchange_n(value, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

}  // namespace Corvanta::Lock
