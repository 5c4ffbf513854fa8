// The pseudo-random numbers that make temporary names unique.
#include <atomic>

#include "Corvanta/Installer/Foundation/Test/VolumesTesting.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {

// Seeded before main from the machine's up time, so that runs differ.
std::atomic<uint32_t> state{uint32_t(Time::GetElapsedMs())};

uint32_t Step(uint32_t s) { return s * 1103515245u + 12345u; }

}  // namespace

uint32_t Random32() {
  // Threads that draw at once get different numbers: a lost update would repeat one.
  uint32_t current = state.load(std::memory_order_relaxed), a, b;
  do {
    a = Step(current);
    b = Step(a);
  } while (!state.compare_exchange_weak(current, b, std::memory_order_relaxed));
  return (a & 0xFFFF0000u) | (b >> 16);
}

void Testing::SetRandomState(uint32_t value) { state.store(value); }
uint32_t Testing::GetRandomState() { return state.load(); }

}  // namespace Corvanta::Installer
