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

// kSleepers: a thread may be asleep on the word, so a signal must wake one. A thread that slept
// leaves the mark when it takes a signal, since others may still sleep: at worst a later signal
// makes one wake call that finds nobody.
constexpr uint32_t kIdle = 0, kPending = 1, kSleepers = 2, kDestroyed = 3;

// The futex word is the atomic's own 32 bits, private to the process.
uint32_t* Word(std::atomic<uint32_t>* state) { return reinterpret_cast<uint32_t*>(state); }

// Sleeps while the word holds kSleepers, at most until the absolute monotonic deadline.
long FutexWait(std::atomic<uint32_t>* state, const timespec* deadline) {
  return syscall(SYS_futex, Word(state), FUTEX_WAIT_BITSET_PRIVATE, kSleepers, deadline, nullptr,
                 FUTEX_BITSET_MATCH_ANY);
}

// Takes only the word's address: the kernel reads no memory of the event, which its waiter may
// have freed by now.
void FutexWake(std::atomic<uint32_t>* state, int count) {
  (void)syscall(SYS_futex, Word(state), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Takes a pending signal; a thread that slept leaves the sleepers' mark behind it.
bool Take(std::atomic<uint32_t>& state, bool slept) {
  uint32_t expected = kPending;
  return state.compare_exchange_strong(expected, slept ? kSleepers : kIdle);
}
}  // namespace

Event::Event() { (void)Create(); }  // Valid() tells whether it was made

Event::~Event() { Destroy(); }

bool Event::Valid() const { return state.load(std::memory_order_acquire) != kDestroyed; }

bool Event::Create() {
  if (Valid()) return true;
  identifier = lastIdentifier.fetch_add(1, std::memory_order_relaxed) + 1;
  state.store(kIdle, std::memory_order_release);
  return true;
}

void Event::Signal() {
  uint32_t seen = state.load();
  do {
    if (seen == kPending || seen == kDestroyed) return;  // signals coalesce
  } while (!state.compare_exchange_weak(seen, kPending));
  // From here the waiter may take the signal and free the event: only the address goes on.
  if (seen == kSleepers) FutexWake(&state, 1);
}

bool Event::WaitUntil(const timespec* deadline) {
  bool slept = false;
  for (;;) {
    uint32_t seen = state.load();
    if (seen == kDestroyed) return false;
    if (seen == kPending) {
      if (Take(state, slept)) return true;
      continue;
    }
    if (seen == kIdle && !state.compare_exchange_strong(seen, kSleepers)) continue;
    const long result = FutexWait(&state, deadline);
    const int error = errno;
    slept = true;
    // Woken, interrupted or the word already changed: look again; only a deadline ends the wait.
    if (result != 0 && error == ETIMEDOUT) return Take(state, true);
    if (result != 0 && error != EAGAIN && error != EINTR) return false;
  }
}

bool Event::Wait() { return Valid() && WaitUntil(nullptr); }

bool Event::WaitMs(uint32_t ms) {
  if (!Valid()) return false;
  if (ms == 0) return Take(state, false);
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
  if (state.exchange(kDestroyed) == kSleepers) FutexWake(&state, INT_MAX);
}

}  // namespace Corvanta::Lock
