// Entry points of the assertions and the nesting guard.
#include <pthread.h>

#include <atomic>

#include "Corvanta/Debug.h"
#include "Corvanta/Test/DebugTesting.h"

namespace Corvanta::Debug {
namespace {
std::atomic<Handler> handler{AssertionHandler};
// The number of assertions being handled at this moment, and the thread handling the first.
std::atomic<int32_t> nesting{0};
std::atomic<pthread_t> owner{};
std::atomic<bool> ownerSet{false};

bool OwnedByThisThread() {
  return ownerSet.load(std::memory_order_acquire) && pthread_equal(owner.load(std::memory_order_acquire), pthread_self());
}
}  // namespace

void Assert(const char* expression, const char* file, int32_t line) { AssertMessage(expression, "", file, line); }

void AssertMessage(const char* expression, const char* message, const char* file, int32_t line) {
  for (;;) {
    if (nesting.fetch_add(1, std::memory_order_acq_rel) == 0) {
      owner.store(pthread_self(), std::memory_order_release);
      ownerSet.store(true, std::memory_order_release);
      if (Handler h = handler.load(std::memory_order_acquire)) h(expression, message ? message : "", file, line);
      // Only a replaced handler returns.
      ownerSet.store(false, std::memory_order_release);
      nesting.fetch_sub(1, std::memory_order_acq_rel);
      nesting.notify_all();
      return;
    }
    if (OwnedByThisThread()) {
      // Raised inside the handler: not reported, the handler goes on.
      nesting.fetch_sub(1, std::memory_order_acq_rel);
      return;
    }
    // Another thread is reporting and will stop the process; wait rather than run on.
    int32_t seen = nesting.fetch_sub(1, std::memory_order_acq_rel) - 1;
    while (seen != 0) {
      nesting.wait(seen, std::memory_order_acquire);
      seen = nesting.load(std::memory_order_acquire);
    }
  }
}

void Testing::SetHandler(Handler replacement) {
  handler.store(replacement ? replacement : AssertionHandler, std::memory_order_release);
}

}  // namespace Corvanta::Debug
