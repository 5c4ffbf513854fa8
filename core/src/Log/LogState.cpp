// The module state, its start and the descriptor table.
#include "Log/LogState.h"

#include <algorithm>

#include "Corvanta/Lock.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/LogTesting.h"
#include "Corvanta/Time.h"

namespace Corvanta::Log {
namespace {
// The flush thread calls into stdio and the file API; sanitizer run-times need more stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kFlushThreadStack = 1 << 20;
#else
constexpr int64_t kFlushThreadStack = 65536;
#endif

State* NewState() {
  State* state = new State;
  (void)Lock::MutexInitRecursive(&state->mutex);  // cannot fail (Corvanta/Lock.h)
  return state;
}

void Start(State& state) {
  state.startTime = Time::GetTimestamp();
  state.state.store(kRunning, std::memory_order_release);
  state.flushThreadStarted = 1;
  if (!Thread::Create(FlushThreadMain, 0, &state.flushThread, "", 0, kFlushThreadStack)) {
    state.flushThread = nullptr;
    state.flushThreadStarted = 0;
  }
}

Descriptor TypeZero() {
  Descriptor zero;
  zero.mode = "a";
  zero.header = SystemStartedHeader;
  zero.subHeader = DateHeader;
  zero.maxOpenMs = 30000;
  zero.maxIdleMs = 15000;
  std::string folder;
  if (System::GetLogFolder(&folder)) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    zero.hasDirectory = true;
    zero.directory = folder;
  }
  return zero;
}
}  // namespace

State& GetState() {
  // Deliberately never destroyed: threads may log until the process is gone.
  static State* state = NewState();
  return *state;
}

bool LockModule(int32_t type) {
  if (type < 0 || type > kMaxType) return false;
  State& state = GetState();
  if (state.state.load(std::memory_order_acquire) == kShutDown) return false;
  if (!Lock::MutexLock(&state.mutex)) return false;
  // Checked again under the mutex: Shutdown may have run since the first look.
  int32_t current = state.state.load(std::memory_order_acquire);
  if (current == kShutDown) {
    (void)Lock::MutexUnlock(&state.mutex);  // held here: cannot fail
    return false;
  }
  if (current == kNotStarted) Start(state);
  EnsureType(state, type);
  return true;
}

// Fails only for a caller that holds no lock of the module: its own fault.
void UnlockModule() { (void)Lock::MutexUnlock(&GetState().mutex); }

void EnsureType(State& state, int32_t type) {
  if (int32_t(state.types.size()) > type) return;
  bool wasEmpty = state.types.empty();
  state.types.resize(size_t(std::max(6, type + 1)));
  if (!wasEmpty) return;
  Descriptor& zero = state.types[0];
  zero = TypeZero();
  for (int i = 1; i <= 4; ++i) {
    Descriptor& d = state.types[size_t(i)];
    d = zero;  // its own copy of the directory
    d.maxOpenMs = (i == 1 || i == 2) ? 1 : 30000;
    d.maxIdleMs = 15000;
    d.disabled = i == 3;
  }
}

void SetTextCallback(TextCallback callback) { GetState().textCallback.store(callback); }

int32_t Testing::TypeCount() {
  State& state = GetState();
  Lock::ScopedNativeLock hold(&state.mutex);
  return int32_t(state.types.size());
}

}  // namespace Corvanta::Log
