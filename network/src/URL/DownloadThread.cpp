// The download thread: one thread around one multi handle. It takes new requests from a locked
// queue, woken by curl_multi_wakeup, and runs every event of every asynchronous request. The first
// request of the process starts it; the module's shutdown stops and joins it.
#include <mutex>
#include <vector>

#include "Corvanta/Thread.h"
#include "Corvanta/Using.h"
#include "URL/URLInternal.h"
#include "URL/URLTesting.h"

namespace Corvanta::URL::Internal {
namespace {
constexpr const char* kModuleName = "Corvanta::URL";
constexpr int32_t kIdleWaitMs = 1000;

enum class State { kNotStarted, kRunning, kShutDown };

// A queued request: a transfer, or a callback to answer without a status code.
struct Item {
  Transfer* transfer;
  DownloadCallback* noStatus;
};

struct Thread {
  std::mutex mutex;
  State state = State::kNotStarted;                // GUARDED_BY(mutex)
  bool stopping = false;                           // GUARDED_BY(mutex)
  std::vector<Item> pending;                       // GUARDED_BY(mutex)
  CURLM* wake = nullptr;                           // GUARDED_BY(mutex): the running thread's multi
  Corvanta::Thread::Handle* handle = nullptr;      // GUARDED_BY(mutex)
  int32_t starts = 0;                              // GUARDED_BY(mutex)
  bool moduleRegistered = false;                   // GUARDED_BY(mutex)
};

Thread& TheThread() {
  static Thread* thread = new Thread;  // never destroyed: requests may come until the process is gone
  return *thread;
}

void Run(TransferSet& set, const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (item.transfer) {
      set.Add(item.transfer);
    } else {
      item.noStatus->OnStatusCode(-1);
      item.noStatus->OnComplete(kStatusFailure);
    }
  }
}

uintptr_t ThreadMain(uintptr_t) {
  Thread& t = TheThread();
  TransferSet set(Path::kAsynchronous);
  {
    std::lock_guard<std::mutex> hold(t.mutex);
    t.wake = set.Multi();
  }
  for (;;) {
    std::vector<Item> items;
    bool stop;
    {
      std::lock_guard<std::mutex> hold(t.mutex);
      items.swap(t.pending);
      stop = t.stopping;
      if (stop) t.wake = nullptr;  // no wake-up reaches the multi handle once it goes
    }
    if (stop) {
      // Every request ends with one OnComplete, also at shutdown.
      for (const Item& item : items) {
        DownloadCallback* callback = item.transfer ? item.transfer->Callback() : item.noStatus;
        delete item.transfer;
        callback->OnComplete(kStatusFailure);
      }
      break;
    }
    Run(set, items);
    set.Step(kIdleWaitMs);
  }
  return 0;  // the set completes what still runs
}

// Stops the thread; afterState tells whether a later request may start a new one.
void Stop(State afterState) {
  Thread& t = TheThread();
  Corvanta::Thread::Handle* handle;
  {
    std::lock_guard<std::mutex> hold(t.mutex);
    handle = t.handle;
    t.handle = nullptr;
    t.stopping = handle != nullptr;
    if (t.wake) (void)curl_multi_wakeup(t.wake);
  }
  if (handle) {
    (void)Corvanta::Thread::Join(handle);  // always true once the thread has ended
    (void)Corvanta::Thread::Release(handle);
  }
  std::lock_guard<std::mutex> hold(t.mutex);
  t.stopping = false;
  t.state = afterState;
}

void Shutdown() { Stop(State::kShutDown); }
void DropModuleUse() { Using::DropUse(kModuleName); }
}  // namespace

bool EnsureDownloadThread() {
  Thread& t = TheThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (t.state == State::kRunning) return true;
  if (t.state == State::kShutDown || !EnsureCurl()) return false;
  if (!t.moduleRegistered) {
    t.moduleRegistered = true;
    Using::AddUse(kModuleName);
    Using::SetHook(kModuleName, Shutdown);
    Using::AddDependency(kModuleName, "Corvanta::Thread");
    Using::AddDependency(kModuleName, "Corvanta::Memory");
    std::atexit(DropModuleUse);
  }
  if (!Corvanta::Thread::Create(ThreadMain, 0, &t.handle, "Corvanta download thread", 0, 0)) {
    t.handle = nullptr;
    return false;
  }
  ++t.starts;
  t.state = State::kRunning;
  return true;
}

bool EnqueueTransfer(Transfer* transfer) {
  Thread& t = TheThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (t.state != State::kRunning || t.stopping) return false;
  t.pending.push_back(Item{transfer, nullptr});
  if (t.wake) (void)curl_multi_wakeup(t.wake);  // a thread still starting takes the queue first
  return true;
}

bool EnqueueNoStatus(DownloadCallback* callback) {
  Thread& t = TheThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  if (t.state != State::kRunning || t.stopping) return false;
  t.pending.push_back(Item{nullptr, callback});
  if (t.wake) (void)curl_multi_wakeup(t.wake);
  return true;
}

}  // namespace Corvanta::URL::Internal

namespace Corvanta::URL::Testing {

int32_t DownloadThreadStarts() {
  auto& t = Internal::TheThread();
  std::lock_guard<std::mutex> hold(t.mutex);
  return t.starts;
}

void RestartDownloadThread() { Internal::Stop(Internal::State::kNotStarted); }

}  // namespace Corvanta::URL::Testing
