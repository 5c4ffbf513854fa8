// The bottom layer of every archived file: it checks positions and hands the work to the file's
// IO handler, which it builds at open in the file's own allocation and destroys at close.
#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Archive;
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

// MakeHandler falls back on this step when the archive is missing or lists no compression, so a
// sector writer's list is never empty.
const System_SComp::Step kDefaultCompression = {System_SComp::kMaskZlib, 0};

// Builds the handler in place at `at`, so the room there must have been sized with HandlerSize for
// the same kind. Close therefore runs its destructor and never deletes it.
IOHandler* MakeHandler(HandlerKind kind, void* at, IOHandle* handle, Archive* archive, uint32_t* table,
                       uint32_t tableEntries) {
  IOHandle* source = archive && archive->io ? archive->io->io : nullptr;
  const uint64_t base = handle->entry.position;
  std::vector<System_SComp::Step> compression;
  if (kind == HandlerKind::kSectorReadWrite || kind == HandlerKind::kSectorInPlace) {
    if (archive) compression = archive->compressionList;
    if (compression.empty()) compression.push_back(kDefaultCompression);
  }
  switch (kind) {
    case HandlerKind::kRead: return new (at) VarkoReadHandler(handle, source, base);
    case HandlerKind::kReadWrite: return new (at) VarkoReadWriteHandler(handle, source, base);
    case HandlerKind::kInPlace: return new (at) VarkoInPlaceReadWriteHandler(handle, source, base);
    case HandlerKind::kSectorRead: return new (at) SectorReadHandler(handle, source, base, table, tableEntries);
    case HandlerKind::kSectorReadWrite:
      return new (at) SectorReadWriteHandler(handle, source, base, table, tableEntries, compression);
    case HandlerKind::kSectorInPlace:
      return new (at) SectorInPlaceReadWriteHandler(handle, source, base, table, tableEntries, compression);
  }
  return nullptr;
}

// Takes the references a file holds on its archives: the one it was found in (a view) and its owner.
bool AttachArchives(IOHandle* handle) {
  Archive* owner = handle->archive;
  if (!owner) return true;
  Archive* found = nullptr;
  // A file found in its owner itself takes one reference, not two. The view's is taken first and
  // given back if the owner's cannot be had, so a failure leaves neither behind.
  if (handle->foundIn && handle->foundIn != owner->handle) {
    found = Corvanta::Varko::GetArchivePtr(handle->foundIn, true);
    if (!found) return false;
  }
  if (!Corvanta::Varko::GetArchivePtr(owner->handle, true)) {
    if (found) (void)Corvanta::Varko::ReleaseArchivePtr(found);  // only taken here: nothing of this file was written
    return false;
  }
  return true;
}

// The handle's entry, block index, position and name from the request, and its archive references.
bool SetUpHandle(IORequest* request, const ArchivedFileIOLayout& layout) {
  IOHandle* handle = request->handle;
  auto* block = reinterpret_cast<uint8_t*>(handle);
  handle->entry = *request->entry;
  handle->blockIndex = request->blockIndex;
  handle->position = 0;
  // The name is copied into the handle's own block, so the layout must have been computed from
  // this same request name; the request's string need not outlive the call.
  handle->name = reinterpret_cast<char*>(block + layout.nameOffset);
  std::strcpy(handle->name, request->name ? request->name : "");
  return AttachArchives(handle);
}

// A delta file is set up without a handler until its metadata block is read; until then only the
// metadata layer's own operations can serve it.
bool NoHandler(const char* operation, const IOHandle* handle) {
  Record(E::kArchiveIoFailed, "%s - no IO handler - %s", operation, handle->name ? handle->name : "");
  return false;
}

bool Open(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  Archive* archive = handle->archive;
  const uint32_t flags = request->flags;
  if (!request->entry) return false;
  const HandlerKind kind =
      ChooseHandlerKind(request->entry, flags, archive && (archive->flags & kArchiveWritable));
  const ArchivedFileIOLayout layout =
      ArchivedFileIOLayoutOf(request->name, archive, request->entry, flags, HandlerSize(kind),
                             Corvanta::Varko::ErrorHandlerSize(flags));
  if (layout.total == 0) return false;
  auto* block = reinterpret_cast<uint8_t*>(handle);
  // With kOpenArchivedKeepHandle the handle has already been set up, as InitializeArchivedFile
  // does; a second SetUpHandle would take the archive references again and reset the position.
  if (!(flags & kOpenArchivedKeepHandle) && !SetUpHandle(request, layout)) return false;
  auto* table = layout.tableEntries ? reinterpret_cast<uint32_t*>(block + layout.tableOffset) : nullptr;
  // This has to follow SetUpHandle: MakeHandler reads the position from handle->entry, and the
  // plain writers look at the entry's flags while they are constructed.
  handle->handler = MakeHandler(kind, block + layout.handlerOffset, handle, archive, table, layout.tableEntries);
  handle->errorHandler = Corvanta::Varko::MakeFileErrorHandler(block + layout.errorHandlerOffset, flags, archive);
  return true;
}

bool Read(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  IOHandler* handler = handle->handler;
  if (!handler) return NoHandler("varko_read", handle);
  const uint64_t size = handle->entry.fileSize;
  // The cast catches offsets from 2^63 up, which are negative as signed values. An offset equal to
  // the size passes: with a size of 100, offset 100 is accepted and 101 refused.
  if (int64_t(request->offset) < 0 || request->offset > size) {
    Record(E::kArchiveInvalidParameter, "%s - offset:%lld out of range (0, %llu)", "varko_read",
           (long long)request->offset, (unsigned long long)size);
    request->length = 0;
    return false;
  }
  handle->position = request->offset;
  uint32_t length = handler->GetReadableLength(request->length, request->offset);
  if (length == 0) {
    request->length = 0;
    return true;
  }
  // The length goes in by address and is used only afterwards, so the position moves by what the
  // read reports. On failure the position is still the requested offset, which the error handler
  // is given.
  if (handle->readEntry(handler, request->buffer, request->offset, &length)) {
    handle->position += length;
    request->length = length;
    return true;
  }
  request->length = 0;
  // The error handler's answer decides only whether the failure is recorded; the read returns
  // false with length 0 either way.
  if (!handle->errorHandler ||
      !handle->errorHandler->HandleReadVRKFileError(handle, request->buffer, handle->position, length))
    Record(E::kArchiveInvalidParameter, "%s - fail to repair offset %lld amount %d", "varko_read",
           (long long)handle->position, int(length));
  return false;
}

// The offset is not checked here as in Read; the plain writers refuse bytes out of order
// themselves. The position moves only after a successful write.
bool Write(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!handle->handler) return NoHandler("write", handle);
  if (handle->writeEntry(handle->handler, request->buffer, request->offset, request->length)) {
    handle->position = request->offset + request->length;
    return true;
  }
  if (handle->errorHandler) (void)handle->errorHandler->HandleWriteFileError(handle, request->buffer, request->offset);
  return false;
}

bool Flush(IOLayer*, IORequest* request) {
  IOHandler* handler = request->handle->handler;
  return handler ? handler->Flush() : NoHandler("flush", request->handle);
}

bool GetSize(IOLayer*, IORequest* request) {
  request->offset = request->handle->entry.fileSize;
  return true;
}

bool SetSize(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!handle->handler) return NoHandler("setSize", handle);
  const uint64_t old = handle->entry.fileSize;
  // The new size arrives in request->offset and is stored before the handler's SetSize runs. Going
  // from 100 to 60 changes only the entry; going from 100 to 150 also calls the handler.
  handle->entry.fileSize = request->offset;
  return request->offset > old ? handle->handler->SetSize() : true;
}

bool PhysicalSpan(IOLayer*, IORequest* request) {
  if (!request->handle->handler) return NoHandler("physicalSpan", request->handle);
  return request->handle->handler->GetPhysicalAddressSpan(&request->offset, &request->length, request->flags != 0);
}

bool Close(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  bool ok = true;
  if (handle->handler) {
    // Flush comes first, while the handler still has its source and the entry can still be stored
    // in the archive.
    ok = handle->handler->Flush();
    // A raw-MD5 source writes the digest table of a written file when it goes: without it the
    // file's data cannot be read back, so the entry stops being a file.
    if (!handle->handler->ReleaseSource()) {
      ok = false;
      if (handle->archive && (handle->entry.flags & kFileExists)) {
        handle->entry.flags &= ~kFileExists;
        Corvanta::Varko::StoreFileEntry(handle->archive, handle->blockIndex, handle->entry);
      }
    }
    handle->handler->~IOHandler();
    handle->handler = nullptr;
  }
  if (handle->errorHandler) {
    handle->errorHandler->~VrkErrorHandler();
    handle->errorHandler = nullptr;
  }
  // The detach stands before ok so that the archive references are given up even when the flush or
  // release failed. It comes last because StoreFileEntry above still uses the archive.
  return IOHandleDetachArchive(handle) && ok;
}

// The operations are matched by position, so each function must stay in its slot, the null ones
// included.
constexpr IOLayer kVarkoReadLayer = {
    kLayerArchivedFile,
    nullptr,
    {Open, Close, Read, Write, Flush, GetSize, SetSize, nullptr, nullptr, nullptr, PhysicalSpan},
    {}};

}  // namespace

const IOLayer* VarkoReadLayerTable() { return &kVarkoReadLayer; }

// Does Open's handle setup alone, with handler sizes of 0 and no handler built, so Read and Write
// answer through NoHandler until an Open with kOpenArchivedKeepHandle adds one.
bool InitializeArchivedFile(IORequest* request) {
  if (!request->entry) return false;
  const ArchivedFileIOLayout layout =
      ArchivedFileIOLayoutOf(request->name, request->handle->archive, request->entry, request->flags, 0, 0);
  return layout.total != 0 && SetUpHandle(request, layout);
}

bool IOHandleSetSource(ArchiveFileHandle* cell, ArchiveFileHandle* source, uint64_t offset) {
  if (!cell || !cell->io || !cell->io->handler) return false;
  cell->io->handler->SetSource(source ? source->io : nullptr, offset);
  return true;
}

}  // namespace System_Varko
