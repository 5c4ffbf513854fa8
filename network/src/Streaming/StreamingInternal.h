// Shared internals of the streaming layer: its handles and their registry.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Network/Streaming.h"

namespace Corvanta::Streaming::Internal {

// The layer's own open-file record of a streamed file: one per path id however often it is open.
struct StreamedHandle : File::Handle {
  uint8_t kind = 1;
  File::Info info{};
  File::StreamedFileRecord record;
  std::string path;  // the path as opened; info.name points at it
};

inline StreamedHandle* AsStreamed(File::Handle* handle) {
  return handle && handle->streamingRecord ? static_cast<StreamedHandle*>(handle) : nullptr;
}

// The handles by path id, under one recursive mutex.
struct Registry {
  std::recursive_mutex mutex;
  std::map<int32_t, StreamedHandle*> handles;  // guarded by mutex
};
// Made on first use.
Registry& GetRegistry();
// Releases every registered handle's tracked file and frees the handle.
void CloseAllStreamedFiles();

// The handlers of the table's slots.
uint8_t StreamingOpen(File::Layer* self, File::Request* request);
uint8_t StreamingClose(File::Layer* self, File::Request* request);
uint8_t MergedListing(File::Layer* self, File::Request* request);
uint8_t ShutdownOperation(File::Layer* self, File::Request* request);

// The manifest's item of the path while streaming is on (looked up, never registered).
Manifests::FileItem* ActiveItem(const char* path);

// A tracked-file reference held for the length of a request.
class TrackedRef {
 public:
  explicit TrackedRef(File::Handle* handle) { Storage::AcquireTrackedFile(&file_, handle); }
  ~TrackedRef() { Storage::ReleaseTrackedFile(file_); }
  TrackedRef(const TrackedRef&) = delete;
  TrackedRef& operator=(const TrackedRef&) = delete;
  Storage::TrackedFile* get() const { return file_; }

 private:
  Storage::TrackedFile* file_ = nullptr;
};

}  // namespace Corvanta::Streaming::Internal
