// Tracked files: counted records of open streamed files, with their store and sources, and the
// tracker that holds them by path id.
#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Network/Storage.h"
#include "Corvanta/Network/Streaming.h"

namespace Corvanta::Storage {

TrackedFile::~TrackedFile() { delete Store(); }

void TrackedFile::InstallStore(PartialFileBase* store) {
  PartialFileBase* previous = Store();
  backingStore = store;
  // Pieces are classified by the chunks the store writes (a footer may give another size).
  if (store) chunkSize_.store(store->GetChunkSize(), std::memory_order_release);
  if (previous != store) delete previous;
}

void CreateCacheSource(TrackedFile* file) {
  if (file) file->cache_ = std::make_unique<CacheSource>();
}

void CreateHttpSource(TrackedFile* file, int32_t pathId, uint64_t fileSize) {
  if (file) file->http_ = std::make_unique<HttpSource>(pathId, fileSize);
}

void AcquireTrackedFile(TrackedFile** out, File::Handle* handle) {
  *out = nullptr;
  if (!handle || !handle->streamingRecord) return;
  TrackedFile* tracked = handle->streamingRecord->trackedFile;
  // The record holds a reference while the handle is open, so the count is above 0 here.
  if (tracked) tracked->refCount.fetch_add(1, std::memory_order_relaxed);
  *out = tracked;
}

void ReleaseTrackedFile(TrackedFile* file) {
  if (!file) return;
  if (file->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Nobody can take a reference to a file whose count reached 0 (the tracker makes a new one for
  // its id), so this thread owns it now.
  if (StorageTracker* tracker = file->Tracker()) tracker->RemoveTrackedFile(file);
  delete file;
}

void AssignTrackedFile(TrackedFile** reference, TrackedFile* file) {
  if (*reference == file) return;
  if (file) file->refCount.fetch_add(1, std::memory_order_relaxed);
  ReleaseTrackedFile(*reference);
  *reference = file;
}

void LookupTrackedFile(TrackedFile** reference, const char* path) {
  Streaming::ManifestInfo* info = Streaming::GetManifestInfo();
  const int32_t id = info->Registry().GetPathId(path);
  TrackedFile* file = id >= 0 ? info->Tracker().GetTrackedFile(id) : nullptr;  // with our reference
  ReleaseTrackedFile(*reference);
  *reference = file;
}

StorageTracker::~StorageTracker() { Stop(); }

TrackedFile* StorageTracker::GetTrackedFile(int32_t pathId) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  TrackedFile*& slot = files_[pathId];
  // A file whose count reached 0 is being destroyed by its last holder: it is not handed out.
  if (!slot || slot->refCount.load(std::memory_order_acquire) == 0) {
    slot = new TrackedFile(this);
    slot->SetPathId(pathId);
  }
  slot->refCount.fetch_add(1, std::memory_order_relaxed);
  return slot;
}

void StorageTracker::RemoveTrackedFile(TrackedFile* file) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto it = files_.find(file->PathId());
  if (it != files_.end() && it->second == file) files_.erase(it);
}

size_t StorageTracker::TrackedCount() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return files_.size();
}

void StorageTracker::Stop() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  ClearPendingChunkBytes();
}

}  // namespace Corvanta::Storage
