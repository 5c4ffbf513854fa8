/*
 * Holds two process-wide function pointers through which tests can refuse a thread's creation or
 * replace the detach call. While they are null, creation is allowed and pthread_detach runs.
 */
#include <atomic>

#include "Corvanta/Test/ThreadTesting.h"
#include "Thread/ThreadModule.h"

namespace Corvanta::Thread {
namespace {
std::atomic<Testing::CreateGate> createGate{nullptr};
std::atomic<Testing::Detacher> detacher{nullptr};
}  // namespace

void Testing::SetCreateGate(CreateGate gate) { createGate.store(gate, std::memory_order_release); }
void Testing::SetDetacher(Detacher replacement) { detacher.store(replacement, std::memory_order_release); }

bool Internal::CreateAllowed(const char* name) {
  // Loaded once, so a concurrent reset cannot slip between check and call.
  Testing::CreateGate gate = createGate.load(std::memory_order_acquire);
  return !gate || gate(name ? name : "");
}

int Internal::Detach(pthread_t thread) {
  Testing::Detacher replacement = detacher.load(std::memory_order_acquire);
  return replacement ? replacement(thread) : pthread_detach(thread);
}

}  // namespace Corvanta::Thread
