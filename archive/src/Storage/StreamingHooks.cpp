// The streaming storage's hooks and the questions answered from its tracked files alone.
#include <atomic>

#include "Corvanta/Archive/StorageHooks.h"

namespace Corvanta::Storage {
namespace {
std::atomic<const StreamingHooks*> installed{nullptr};

// Holds one reference to a file's tracked file for the length of a question.
class TrackedRef {
 public:
  explicit TrackedRef(File::Handle* file) : tracked_(AcquireTrackedFile(file)) {}
  ~TrackedRef() { ReleaseTrackedFile(tracked_); }
  TrackedRef(const TrackedRef&) = delete;
  TrackedRef& operator=(const TrackedRef&) = delete;
  TrackedFile* get() const { return tracked_; }

 private:
  TrackedFile* tracked_;
};
}  // namespace

const StreamingHooks* SetStreamingHooks(const StreamingHooks* hooks) {
  return installed.exchange(hooks, std::memory_order_acq_rel);
}

bool StreamingIsOn() { return installed.load(std::memory_order_acquire) != nullptr; }

TrackedFile* AcquireTrackedFile(File::Handle* file) {
  const StreamingHooks* hooks = installed.load(std::memory_order_acquire);
  if (!hooks || !file || !hooks->acquireTrackedFile) return nullptr;
  return hooks->acquireTrackedFile(file);
}

void ReleaseTrackedFile(TrackedFile* file) {
  if (!file) return;
  // A tracked file was handed out, so hooks were installed; they stay valid while it lives.
  const StreamingHooks* hooks = installed.load(std::memory_order_acquire);
  if (hooks && hooks->releaseTrackedFile) hooks->releaseTrackedFile(file);
}

bool IsStreamedFile(File::Handle* file) { return TrackedRef(file).get() != nullptr; }

bool HasWritableStorage(File::Handle* file) {
  TrackedRef tracked(file);
  return tracked.get() && tracked.get()->backingStore;
}

bool MarkRangeAbsent(File::Handle* file, uint64_t offset, uint64_t length) {
  TrackedRef tracked(file);
  if (!tracked.get() || !tracked.get()->backingStore) return false;
  return tracked.get()->backingStore->MarkRangeAbsent(offset, length);
}

bool StreamingIsRangeLocal(File::Handle* file, uint64_t offset, uint64_t length) {
  if (!StreamingIsOn() || length == 0) return true;
  TrackedRef tracked(file);
  if (!tracked.get()) return true;
  if (!tracked.get()->backingStore) return false;
  return tracked.get()->backingStore->IsRangeLocal(offset, length);
}

}  // namespace Corvanta::Storage
