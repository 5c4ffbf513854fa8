// The metadata layer: a delta file's handle before its metadata block is read. It is set up like
// an archived file without its IO handler; reading the block moves it to the delta stack.
#include <algorithm>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "Files/Files.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

constexpr const char* kOperation = "ReadAndInitializeMetadata";

bool ReadsMetadataAtOpen(const IOHandle* handle, uint32_t flags) {
  return (flags & kOpenDeltaMetadata) || (handle->archive && (handle->archive->flags & kArchiveDeltaRaw));
}

// The first bytes of the stored data: through the handle's read routine when it has one (the
// raw-chunk checks), else straight from the archive's file.
bool ReadBlock(IOHandle* handle, uint8_t* block, uint32_t* count) {
  const uint32_t wanted = uint32_t(std::min<uint64_t>(kMetadataReadSize, handle->entry.storedSize));
  *count = wanted;
  if (handle->readEntry) {
    if (handle->readEntry(handle->handler, block, 0, count)) return true;
    Record(E::kArchiveIoFailed, "%s - fail in readFunc ", kOperation);
    return false;
  }
  const Corvanta::Varko::Archive* archive = handle->archive;
  if (!archive || !archive->io || !IOHandleRead(archive->io, block, handle->entry.position, wanted, count)) {
    Record(E::kArchiveIoFailed, "%s - fail in Read", kOperation);
    return false;
  }
  return true;
}

// In an archive with raw-chunk MD5s the block is read through the checks; a handle without a
// handler gets a base one for it (*made), which goes again when the handle is done with it.
bool ReadCheckedBlock(IOHandle* handle, uint8_t* block, uint32_t* count, IOHandler** made) {
  const Corvanta::Varko::Archive* archive = handle->archive;
  if (archive && archive->header.rawChunkSize > 0) {
    IOHandle* madeFor = nullptr;
    if (!Corvanta::Varko::AttachRawMD5Validation(handle, archive->header.rawChunkSize, handle->openFlags, &madeFor))
      return false;
    if (madeFor) *made = handle->handler;
  }
  return ReadBlock(handle, block, count);
}

// A delta open that succeeds hands the made handler's source on and drops the handler itself.
void DropMadeHandler(IOHandle* handle, IOHandler* made) {
  if (!made || handle->handler != made) return;
  delete made;
  handle->handler = nullptr;
  handle->readEntry = nullptr;
  handle->writeEntry = nullptr;
}

bool ReadAndOpenDeltaStack(IOHandle* handle, IOHandler** made) {
  uint8_t block[kMetadataReadSize] = {};
  uint32_t count = 0;
  if (!ReadCheckedBlock(handle, block, &count, made)) return false;
  // The delta size and the MD5 lie in the block's last 20 bytes: a shorter block holds neither.
  if (count < kMetadataBlockSize) {
    Record(E::kArchiveIoFailed, "%s - read incomplete %d", kOperation, int(count));
    return false;
  }
  const uint32_t marker = Corvanta::ByteOrder::LoadLe32(block + 4);
  if (block[2] != 0 || marker != kMetadataMarker) {
    Record(E::kArchiveCorrupt, "%s - meta corrupted %u %d", kOperation, unsigned(block[2]), int(marker));
    return false;
  }
  uint32_t flags = 0;
  IOLayer* stack = nullptr;
  if (GetIOStackFlags(handle->stack, &flags)) stack = GetIOStack((flags & ~kLayerMetadata) | kLayerDelta);
  if (!stack) {
    Record(E::kArchiveIoFailed, "%s - no delta stack for 0x%x", kOperation, flags);
    return false;
  }
  MoveIOHandleToStack(handle, stack);
  IORequest open = MakeIORequest(kIOOpen, handle);
  open.name = handle->name;
  // The handle's own open flags choose its handler again; the allocation was sized by them.
  open.flags = handle->openFlags | kOpenArchivedKeepHandle;
  open.entry = &handle->entry;
  open.blockIndex = handle->blockIndex;
  open.buffer = block;
  return SendIORequest(handle, &open);
}

bool Open(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!InitializeArchivedFile(request)) return false;
  handle->openFlags = request->flags;
  if (!ReadsMetadataAtOpen(handle, request->flags)) return true;
  if (ReadAndInitializeMetadata(handle)) return true;
  // The failed open frees the handle without a close: the references taken above go with it.
  // (A failed delta open has given them back already, which leaves nothing to detach.)
  (void)IOHandleDetachArchive(handle);
  return false;
}

bool Read(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!ReadAndInitializeMetadata(handle)) {
    request->length = 0;
    return false;
  }
  if (StackOf(handle)->type & kLayerMetadata) return false;  // never: the block was read and the stack replaced
  return SendIORequest(handle, request);
}

bool GetSize(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  // A request that waited for the lock while another thread read the block and moved the handle
  // goes to the handle's new stack: the entry now describes the delta file, not the patched one.
  if (!(StackOf(handle)->type & kLayerMetadata)) return SendIORequest(handle, request);
  request->offset = handle->entry.fileSize;
  return true;
}

constexpr IOLayer kMetadataLayer = {
    kLayerMetadata,
    nullptr,
    {Open, nullptr, Read, nullptr, nullptr, GetSize, nullptr, nullptr, nullptr, nullptr, nullptr},
    {}};

}  // namespace

const IOLayer* MetadataLayerTable() { return &kMetadataLayer; }

bool ReadAndInitializeMetadata(IOHandle* handle) {
  if (!handle || !StackOf(handle) || !(StackOf(handle)->type & kLayerMetadata)) return true;
  IOHandler* made = nullptr;
  const bool ok = ReadAndOpenDeltaStack(handle, &made);
  DropMadeHandler(handle, made);
  return ok;
}

}  // namespace System_Varko
