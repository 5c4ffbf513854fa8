// A delta file being written: its stored data is the patch. The first write tells the patch's sizes
// and MD5s and takes the space for the metadata block and the whole patch; the close writes the
// block in front of the patch and makes the entry describe the patched file.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "Files/Files.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "RawMD5/RawMD5.h"
#include "Space/Space.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Archive;
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

const char* NameOf(const IOHandle* handle) { return handle->name ? handle->name : ""; }

// The most the writer beneath stores for a file of the entry's size: the bytes themselves, or for
// sectors no sector stored larger than it is, plus the offset table and a checksum table.
uint64_t PatchRoom(const FileEntry& entry, uint32_t sectorSize) {
  const uint64_t size = entry.fileSize;
  if (!(entry.flags & kFileCompressMask) || sectorSize == 0 || size == 0) return size;
  const uint64_t sectors = (size - 1) / sectorSize + 1;
  if (sectors < 2) return size;  // a single unit: no tables
  return size + (sectors + 2) * 4 + sectors * 4;
}

// A file whose writing failed is no file: the space taken for it stays with the archive as a free
// area (as a failed writer leaves its own).
void GiveUp(IOHandle* handle, DeltaState* state) {
  if (!state->patchRoom) return;  // a rewrite in place: the writer leaves the entry as it was
  FileEntry& entry = handle->entry;
  entry.position = uint64_t(state->deltaPosition);
  entry.storedSize = state->patchRoom + kMetadataBlockSize;
  entry.flags &= ~kFileExists;
  Corvanta::Varko::StoreFileEntry(handle->archive, handle->blockIndex, entry);
}

bool WriteMetadataBlock(IOHandle* handle, DeltaState* state, uint32_t patchSize) {
  uint8_t block[kMetadataBlockSize] = {uint8_t(kMetadataBlockSize)};
  Corvanta::ByteOrder::StoreLe32(block + 4, kMetadataMarker);
  Corvanta::ByteOrder::StoreLe32(block + 8, patchSize);
  Corvanta::Crypto::Md5Context sum = state->patchMD5;
  Corvanta::Crypto::Md5Final(&sum, block + 12);
  IOHandle* source = handle->handler ? handle->handler->Source() : nullptr;
  IORequest write = MakeIORequest(kIOWrite, source);
  write.buffer = block;
  write.offset = uint64_t(state->deltaPosition);
  write.length = kMetadataBlockSize;
  return source && SendIORequest(source, &write) && write.length == kMetadataBlockSize;
}

}  // namespace

bool LearnWrittenPatch(DeltaState* state, const IORequest* request) {
  IOHandle* handle = state->owner;
  uint8_t sizes[8], md5s[32];
  if (!Corvanta::Varko::CopyPatchSizes(request->buffer, request->length, sizes) ||
      !Corvanta::Varko::CopyPatchMd5s(request->buffer, request->length, md5s)) {
    Record(E::kArchiveCorrupt, "%s - the first write holds no \"PTCH\" and \"MD5_\" chunks - %s", "DeltaLayer",
           NameOf(handle));
    return false;
  }
  state->patchSourceSize = Corvanta::ByteOrder::LoadLe32(sizes);
  state->patchTargetSize = Corvanta::ByteOrder::LoadLe32(sizes + 4);
  std::memcpy(state->sourceMD5, md5s, 16);
  std::memcpy(state->targetMD5, md5s + 16, 16);
  FileEntry& entry = handle->entry;
  if (state->deltaPosition < 0) {
    Archive* archive = handle->archive;
    const uint64_t room = archive ? PatchRoom(entry, archive->sectorSize) : 0;
    // Room for the block and the whole patch the entry announces, not only this first piece: the
    // next file's data goes right after it.
    const uint64_t position = archive && room ? Corvanta::Varko::AllocateArchiveSpace(
                                                    archive, room + kMetadataBlockSize, false, false)
                                              : ~uint64_t(0);
    if (position == ~uint64_t(0) || position > uint64_t(INT64_MAX) - kMetadataBlockSize) {
      Record(E::kArchiveIoFailed, "%s - no space for %llu bytes of patch - %s", "DeltaLayer",
             (unsigned long long)room, NameOf(handle));
      return false;
    }
    state->deltaPosition = int64_t(position);
    state->patchRoom = room;
    // The raw-chunk digests cover the block and the patch: the stored data starts at the block.
    if (handle->handler) UpdateRawMD5FilePosition(handle->handler->Source(), position);
  }
  entry.position = uint64_t(state->deltaPosition) + kMetadataBlockSize;
  if (handle->handler) handle->handler->ResetBasePosition();
  return true;
}

bool FinishWrittenDelta(IOLayer* self, DeltaState* state) {
  IOHandle* handle = state->owner;
  // The writer finishes first, so that the entry holds the patch as written (a patch shorter than
  // announced shrinks the file); the close beneath then finds the file complete.
  IORequest flush = MakeIORequest(kIOFlush, handle);
  const bool flushed = CallBeneath(self, kIOClose, &flush);
  FileEntry& entry = handle->entry;
  const uint64_t patchSize = entry.fileSize;
  if (!state->written || !flushed || state->patchOutOfOrder || state->patchFed != patchSize || patchSize > ~uint32_t(0) ||
      !WriteMetadataBlock(handle, state, uint32_t(patchSize))) {
    Record(E::kArchiveIoFailed, "%s - the delta file was not written completely - %s", "DeltaLayer",
           NameOf(handle));
    GiveUp(handle, state);
    return false;
  }
  entry.position = uint64_t(state->deltaPosition);
  if (handle->handler) handle->handler->SetExpectedSize(patchSize);
  entry.fileSize = state->patchTargetSize;
  std::memcpy(entry.md5, state->targetMD5, sizeof entry.md5);
  entry.crc32 = 0;  // the sums of the data written are the patch's, not the file's: none is recorded
  entry.storedSize += kMetadataBlockSize;
  entry.deltaFlag = 1;
  Corvanta::Varko::StoreFileEntry(handle->archive, handle->blockIndex, entry);
  if (state->patchRoom)
    Corvanta::Varko::TrimLastAllocation(handle->archive, uint64_t(state->deltaPosition),
                                        state->patchRoom + kMetadataBlockSize, entry.storedSize, false);
  return true;
}

}  // namespace System_Varko
