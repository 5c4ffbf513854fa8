#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "Corvanta/Lock.h"

namespace Corvanta::Lock {
namespace {
std::atomic<uint32_t> lastIdentifier{0};

constexpr uint32_t kIdle = 0, kPending = 1, kDestroyed = 2;

// The futex word is the atomic's own 32 bits, private to the process.
uint32_t* Word(std::atomic<uint32_t>* state) { return reinterpret_cast<uint32_t*>(state); }

// Sleeps while the word holds kIdle, at most until the absolute monotonic deadline.
long FutexWait(std::atomic<uint32_t>* state, const timespec* deadline) {
  return syscall(SYS_futex, Word(state), FUTEX_WAIT_BITSET_PRIVATE, kIdle, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWake(std::atomic<uint32_t>* state, int count) {
  (void)syscall(SYS_futex, Word(state), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
}  // namespace

Event::Event() { (void)Create(); }  // Valid() tells whether it was made

Event::~Event() { Destroy(); }

bool Event::Create() {
  if (Valid()) return true;
  state.store(kIdle);
  identifier = lastIdentifier.fetch_add(1, std::memory_order_relaxed) + 1;
  valid.store(true, std::memory_order_release);
  return true;
}

void Event::Signal() {
  if (!Valid()) return;
  uint32_t expected = kIdle;
  // Sequentially consistent with the waiter's count and the kernel's look at the word: either the
  // waiter is counted here, or its wait finds the word no longer idle and does not sleep.
  if (state.compare_exchange_strong(expected, kPending) && waiters.load() > 0) FutexWake(&state, 1);
}

bool Event::WaitUntil(const timespec* deadline) {
  for (;;) {
    uint32_t expected = kPending;
    if (state.compare_exchange_strong(expected, kIdle)) return true;
    if (expected == kDestroyed) return false;
    waiters.fetch_add(1);
    const long slept = FutexWait(&state, deadline);
    const int error = errno;
    waiters.fetch_sub(1);
    // Woken, interrupted or the word already changed: look again; only a deadline ends the wait.
    if (slept != 0 && error == ETIMEDOUT) {
      expected = kPending;
      return state.compare_exchange_strong(expected, kIdle);
    }
    if (slept != 0 && error != EAGAIN && error != EINTR) return false;
  }
}

bool Event::Wait() { return Valid() && WaitUntil(nullptr); }

bool Event::WaitMs(uint32_t ms) {
  if (!Valid()) return false;
  if (ms == 0) {
    uint32_t expected = kPending;
    return state.compare_exchange_strong(expected, kIdle);
  }
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += long(ms % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  return WaitUntil(&deadline);
}

// A thread still waiting wakes with false instead of sleeping on a word that no one signals.
void Event::Destroy() {
  if (!Valid()) return;
  valid.store(false, std::memory_order_release);
  state.store(kDestroyed);
  if (waiters.load() > 0) FutexWake(&state, INT_MAX);
}

}  // namespace Corvanta::Lock
