// Open (op 72) and close (op 8) of the streaming layer: one streamed handle per path id, counted,
// with the tracked file and its partial file behind it.
#include "Corvanta/Error.h"
#include "Streaming/StreamingInternal.h"

namespace Corvanta::Streaming::Internal {
namespace {
// The partial file of the item, kept when the tracked file's store already is this very file.
Storage::PartialFileBase* OpenStore(File::Layer* self, Storage::TrackedFile* tracked, const Manifests::FileItem& item,
                                    File::Request* request, bool* fresh) {
  const uint64_t size = uint64_t(item.size);
  const uint32_t version = uint32_t(item.fileversion);
  Storage::PartialFileBase* store = tracked->Store();
  *fresh = false;
  if (store && store->Matches(item.fullPath.c_str(), size, version)) return store;
  *fresh = true;
  if (request->mode & File::kModeSplitPartial)
    return Storage::OpenSplitPartialFile(self, item.fullPath.c_str(), size, version, request->preallocation);
  return Storage::OpenPartialFile(self, item.fullPath.c_str(), size, version, request->preallocation);
}
}  // namespace

uint8_t StreamingOpen(File::Layer* self, File::Request* request) {
  ManifestInfo* manifest = StreamingIsEnabled() && request->path ? GetManifestInfo() : nullptr;
  const int32_t id = manifest ? manifest->Registry().FindPathId(request->path) : -1;
  const Manifests::FileItem* item = manifest ? manifest->FindActiveFile(id) : nullptr;
  if (!item) {
    // The layer's own mode bit means nothing below it.
    request->mode &= ~File::kModeSplitPartial;
    return File::PassDown(self, request);
  }

  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  if (auto it = registry.handles.find(id); it != registry.handles.end()) {
    ++it->second->record.openCount;
    request->handle = it->second;
    return 1;
  }

  auto* handle = new StreamedHandle;
  handle->path = request->path;
  handle->info.name = handle->path.c_str();
  handle->info.size = uint64_t(item->size);
  handle->info.attributes = File::kAttributeFile;
  handle->info.regularFile = 1;
  handle->record.pathId = id;
  handle->streamingRecord = &handle->record;

  Storage::TrackedFile* tracked = nullptr;
  Storage::LookupTrackedFile(&tracked, item->fullPath.c_str());
  bool fresh = false;
  Storage::PartialFileBase* store = tracked ? OpenStore(self, tracked, *item, request, &fresh) : nullptr;
  if (!store) {
    Error::Report(0, "FileStack_Streaming::StreamingOpen - Unable to open the storage file", Error::kCategoryStreamingOpen);
    Error::SetLastError(Error::kOpenFailed);
    Storage::ReleaseTrackedFile(tracked);
    delete handle;
    return 0;
  }
  tracked->SetSize(uint64_t(item->size));
  if (fresh) tracked->InstallStore(store);
  Storage::CreateCacheSource(tracked);
  Storage::CreateHttpSource(tracked, id, uint64_t(item->size));

  Storage::AssignTrackedFile(&handle->record.trackedFile, tracked);
  registry.handles[id] = handle;
  handle->record.openCount = 1;
  request->handle = handle;
  Storage::ReleaseTrackedFile(tracked);
  return 1;
}

uint8_t StreamingClose(File::Layer* self, File::Request* request) {
  StreamedHandle* handle = AsStreamed(request->handle);
  if (!handle) return File::PassDown(self, request);
  // The partial file is saved before its handle may go: its bits then survive the process.
  if (StreamingSwitches().flushOnClose.load()) {
    TrackedRef tracked(request->handle);
    if (Storage::PartialFileBase* store = tracked.get() ? tracked.get()->Store() : nullptr)
      (void)store->FlushBitfield();  // unsaved bits only cost downloads again
  }
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  if (handle->record.openCount-- < 2) {
    auto it = registry.handles.find(handle->record.pathId);
    if (it != registry.handles.end() && it->second == handle) registry.handles.erase(it);
    Storage::ReleaseTrackedFile(handle->record.trackedFile);
    delete handle;
  }
  return 1;
}

Registry& GetRegistry() {
  static Registry* registry = new Registry;  // handles may be closed until the last thread ends
  return *registry;
}

void CloseAllStreamedFiles() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  for (auto& [id, handle] : registry.handles) {
    Storage::ReleaseTrackedFile(handle->record.trackedFile);
    delete handle;
  }
  registry.handles.clear();
}

}  // namespace Corvanta::Streaming::Internal
