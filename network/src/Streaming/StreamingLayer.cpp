// The streaming layer's table and its small handlers: file type, flush, information, reads and
// writes of streamed handles, and the requests no streamed file may take.
#include <cinttypes>

#include "Corvanta/Error.h"
#include "Corvanta/Log.h"
#include "Streaming/StreamingInternal.h"

namespace Corvanta::Streaming {
namespace Internal {
namespace {
using File::Layer;
using File::Request;

uint8_t Refuse(const char* operation, const char* path) {
  return Error::Fail(Error::kNotSupported, Error::kCategoryFile, "FileStack_Streaming %s - %s is a streamed file",
                     operation, path ? path : "");
}

// Op 24.
uint8_t FileType(Layer* self, Request* request) {
  File::Info* info = request->info ? request->info : &request->infoStorage;
  request->info = info;
  if (!request->path) {
    info->type = File::kTypeNone;
    return 1;
  }
  const Manifests::FileItem* item = ActiveItem(request->path);
  if (!item) return File::PassDown(self, request);
  info->type = item->size != 0 ? File::kTypeFile : File::kTypeDirectory;
  return 1;
}

// Op 28: a streamed handle saves its partial file (the data before the bits); every other handle's
// flush reaches the disk, so that durable writes stay durable with the layer pushed.
uint8_t Flush(Layer* self, Request* request) {
  if (!AsStreamed(request->handle)) return File::PassDown(self, request);
  TrackedRef tracked(request->handle);
  Storage::PartialFileBase* store = tracked.get() ? tracked.get()->Store() : nullptr;
  return !store || store->FlushBitfield();
}

// Op 32.
uint8_t Information(Layer* self, Request* request) {
  if (request->path) {
    const Manifests::FileItem* item = ActiveItem(request->path);
    if (!item) return File::PassDown(self, request);
    File::Info* info = request->info ? request->info : &request->infoStorage;
    request->info = info;
    *info = File::Info{};
    info->name = request->path;
    info->size = uint64_t(item->size);
    info->regularFile = 1;
    info->type = item->size <= 0 ? File::kTypeDirectory : File::kTypeFile;
    info->attributes = File::kAttributeFile;
    // A file at the path (the partial file itself, or a plain copy) gives only its times: its
    // length is the partial file's, not the streamed file's.
    Request below = *request;
    below.info = &below.infoStorage;
    below.infoStorage = File::Info{};
    if (File::PassDown(self, &below) && below.info) {
      info->time0 = below.info->time0;
      info->modificationTime = below.info->modificationTime;
      info->time2 = below.info->time2;
    }
    return 1;
  }
  StreamedHandle* handle = AsStreamed(request->handle);
  if (!handle) return File::PassDown(self, request);
  // The record took the item's size when the handle was made; items do not change while streaming
  // is on, and the handle is shared by every thread that opened the file.
  request->info = &handle->info;
  return 1;
}

// Op 76: streamed files are read only at an offset.
uint8_t Read(Layer* self, Request* request) {
  StreamedHandle* handle = AsStreamed(request->handle);
  if (!handle) return File::PassDown(self, request);
  return Refuse("Read", handle->path.c_str());
}

// Op 80. The count is the request's, never more: a count of 2 GiB or more stays unsigned.
uint8_t ReadAt(Layer* self, Request* request) {
  StreamedHandle* handle = AsStreamed(request->handle);
  if (!handle) return File::PassDown(self, request);
  if (request->offset < 0) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "FileStack_Streaming ReadAt - negative offset - %s", handle->path.c_str());
  TrackedRef tracked(request->handle);
  uint64_t count = request->count;
  if (!tracked.get() || !FetchData(tracked.get(), uint64_t(request->offset), &count, request->buffer)) return 0;
  request->count = uint32_t(count);
  return 1;
}

// Op 120.
uint8_t WriteAt(Layer* self, Request* request) {
  StreamedHandle* handle = AsStreamed(request->handle);
  if (!handle) return File::PassDown(self, request);
  TrackedRef tracked(request->handle);
  Storage::PartialFileBase* store = tracked.get() ? tracked.get()->Store() : nullptr;
  if (!StreamingSwitches().writesAllowed.load() || !store || request->offset < 0)
    return Refuse("WriteAt", handle->path.c_str());
  if (StreamingSwitches().writesMarkOnly.load()) return store->MarkRangePresent(uint64_t(request->offset), request->count);
  return store->WriteData(request->buffer, uint64_t(request->offset), request->count);
}

// Op 112: a manifest file is never deleted behind its partial file.
uint8_t Delete(Layer* self, Request* request) {
  if (!IsManifestFile(request->path)) return File::PassDown(self, request);
  return Refuse("Delete", request->path);
}

// Ops 64 and 68: moved or copied, a manifest file would be the partial file's raw bytes, and one
// put in its place would stand for it.
uint8_t MoveOrCopy(Layer* self, Request* request) {
  const char* operation = request->op == File::kOpMove ? "Move" : "Copy";
  if (IsManifestFile(request->path)) return Refuse(operation, request->path);
  if (IsManifestFile(request->secondPath)) return Refuse(operation, request->secondPath);
  return File::PassDown(self, request);
}

// The other requests on handles: a streamed handle is no record of the layers below.
uint8_t HandleOnly(Layer* self, Request* request) {
  if (StreamedHandle* handle = AsStreamed(request->handle)) return Refuse("request", handle->path.c_str());
  return File::PassDown(self, request);
}

File::LayerTable MakeTable() {
  File::LayerTable table{};
  auto set = [&table](uint32_t op, File::Handler handler) { table.slots[op / 4] = handler; };
  set(File::kOpClose, StreamingClose);
  set(File::kOpEnumerateDirectory, MergedListing);
  set(File::kOpFileType, FileType);
  set(File::kOpFlush, Flush);
  set(File::kOpInfo, Information);
  set(File::kOpOpen, StreamingOpen);
  set(File::kOpRead, Read);
  set(File::kOpReadAt, ReadAt);
  set(File::kOpDelete, Delete);
  set(File::kOpWriteAt, WriteAt);
  set(File::kOpShutdown, ShutdownOperation);
  set(File::kOpMove, MoveOrCopy);
  set(File::kOpCopy, MoveOrCopy);
  for (uint32_t op : {File::kOpGetPosition, File::kOpNoCache, File::kOpSetEndOfFile, File::kOpSetInfo,
                      File::kOpSetPosition, File::kOpSetSparse, File::kOpSetZeroRange, File::kOpWrite})
    set(op, HandleOnly);
  return table;
}
}  // namespace

Manifests::FileItem* ActiveItem(const char* path) {
  if (!path || !StreamingSwitches().enabled.load(std::memory_order_acquire)) return nullptr;
  ManifestInfo* manifest = GetManifestInfo();
  return manifest ? manifest->FindActiveFile(path) : nullptr;
}
}  // namespace Internal

Switches& StreamingSwitches() {
  static Switches switches;
  return switches;
}

bool StreamingIsEnabled() { return StreamingSwitches().enabled.load(std::memory_order_acquire); }

bool IsManifestFile(const char* path) { return Internal::ActiveItem(path) != nullptr; }

const File::LayerTable* StreamingLayerTable() {
  static const File::LayerTable table = Internal::MakeTable();
  return &table;
}

}  // namespace Corvanta::Streaming
