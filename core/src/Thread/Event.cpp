#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "Corvanta/Lock.h"

namespace Corvanta::Lock {
namespace {
std::atomic<uint32_t> lastIdentifier{0};

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One poll for readability; 1 readable, 0 time-out, -1 fault. EINTR counts as a time-out of
// this round so that the caller recomputes what is left.
int PollOnce(int descriptor, int timeoutMs) {
  pollfd entry{descriptor, POLLIN, 0};
  int ready = poll(&entry, 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready > 0 && (entry.revents & (POLLERR | POLLNVAL))) return -1;
  return ready > 0 ? 1 : 0;
}

// Consumes every pending signal at once (no EFD_SEMAPHORE, so signals coalesce).
// 1 consumed, 0 another waiter was faster, -1 fault.
int Consume(int descriptor) {
  for (;;) {
    eventfd_t count;
    if (eventfd_read(descriptor, &count) == 0) return 1;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}
}  // namespace

Event::Event() { (void)Create(); }  // Valid() tells whether it was made

Event::~Event() { Destroy(); }

bool Event::Create() {
  if (descriptor >= 0) return true;
  descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (descriptor < 0) return false;
  identifier = lastIdentifier.fetch_add(1, std::memory_order_relaxed) + 1;
  return true;
}

void Event::Signal() {
  if (descriptor < 0) return;
  while (eventfd_write(descriptor, 1) != 0 && errno == EINTR) {
  }
}

bool Event::Wait() {
  if (descriptor < 0) return false;
  for (;;) {
    int consumed = Consume(descriptor);
    if (consumed != 0) return consumed > 0;
    if (PollOnce(descriptor, -1) < 0) return false;
  }
}

bool Event::WaitMs(uint32_t ms) {
  if (descriptor < 0) return false;
  const int64_t deadline = MonotonicNs() + int64_t(ms) * 1000000;
  for (;;) {
    int consumed = Consume(descriptor);
    if (consumed != 0) return consumed > 0;
    int64_t left = deadline - MonotonicNs();
    if (left <= 0) return false;
    // Rounded up so that a round never ends before the deadline.
    int64_t leftMs = (left + 999999) / 1000000;
    if (PollOnce(descriptor, leftMs > INT_MAX ? INT_MAX : int(leftMs)) < 0) return false;
  }
}

void Event::Destroy() {
  if (descriptor < 0) return;
  close(descriptor);
  descriptor = -1;
}

}  // namespace Corvanta::Lock
