// The delta layer's open: a delta file whose metadata block has been read (its entry then moves
// past the block onto the patch data), or a new delta file opened for writing.
#include <cstring>
#include <memory>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

DeltaState* NewDeltaState(IOHandle* handle) {
  auto* state = new (std::nothrow) DeltaState{};
  if (!state) return nullptr;
  state->owner = handle;
  state->targetSize = handle->entry.fileSize;
  state->deltaPosition = int64_t(handle->entry.position);  // all ones (a new file): negative
  Corvanta::Crypto::Md5Init(&state->patchMD5);
  handle->deltaState = state;
  return state;
}

DeltaState* InitializeDeltaData(IOHandle* handle, const uint8_t* block) {
  DeltaState* state = NewDeltaState(handle);
  if (!state) return nullptr;
  state->deltaSize = Corvanta::ByteOrder::LoadLe32(block + 8);
  std::memcpy(state->deltaMD5, block + 12, sizeof state->deltaMD5);
  return state;
}

// Moves the entry past the block: from here on the layers beneath see the patch data.
bool AdjustHandleBlockEntry(IOHandle* handle, DeltaState* state) {
  if (state->deltaSize == 0) {
    Record(E::kArchiveInvalidParameter, "%s - m_deltaSize is 0", "AdjustHandleBlockEntry");
    return false;
  }
  FileEntry& entry = handle->entry;
  if (state->deltaPosition < 0 || entry.storedSize < kMetadataBlockSize) return false;
  entry.position = uint64_t(state->deltaPosition) + kMetadataBlockSize;
  if (handle->handler) handle->handler->ResetBasePosition();
  entry.storedSize -= kMetadataBlockSize;
  entry.fileSize = state->deltaSize;
  return true;
}

// The handle's allocation was sized for the patched result: a patch that needs more sector-table
// entries than the result gets its table allocated apart.
bool NeedsOwnSectorTable(const IOHandle* handle, const DeltaState* state, uint32_t flags) {
  FileEntry result = handle->entry;
  result.fileSize = state->targetSize;
  const Corvanta::Varko::Archive* archive = handle->archive;
  return ArchivedFileIOLayoutOf(handle->name, archive, &handle->entry, flags, 0, 0).tableEntries >
         ArchivedFileIOLayoutOf(handle->name, archive, &result, flags, 0, 0).tableEntries;
}

// After a failed open: the layers beneath give back what they hold, and every later operation on
// the handle fails. The close goes beneath this layer only: a lock layer above may be held by the
// caller, its mutex must outlive this call.
void CloseAndNeutralise(IOLayer* self, IOHandle* handle, bool closeBeneath) {
  FreeDeltaState(handle);
  if (closeBeneath) {
    IORequest close = MakeIORequest(kIOClose, handle);
    (void)CallBeneath(self, kIOOpen, &close);  // read-only until here: nothing was written
  }
  MoveIOHandleToStack(handle, GetIOStack(0));
}

bool OpenWithoutMetadata(IOLayer* self, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!PassOn(self, request)) {
    // The layers beneath have given back what their failed open took.
    Record(E::kArchiveCorrupt, "%s - stack open error", "delta_open");
    CloseAndNeutralise(self, handle, false);
    return false;
  }
  if (NewDeltaState(handle)) return true;
  Record(E::kArchiveNotEnoughMemory, "%s - out of memory", "delta_open");
  CloseAndNeutralise(self, handle, true);
  return false;
}

IOHandler* TakeMadeHandler(IOHandle* handle) {
  IOHandler* made = handle->handler;
  handle->handler = nullptr;
  handle->readEntry = nullptr;
  handle->writeEntry = nullptr;
  return made;
}

}  // namespace

bool DeltaOpen(IOLayer* self, IORequest* request) {
  if (!request->buffer) return OpenWithoutMetadata(self, request);
  IOHandle* handle = request->handle;
  // The base handler the raw-chunk checks made for reading the block (on the heap): the open
  // beneath makes the file's own handler, which takes its source over.
  std::unique_ptr<IOHandler> made(TakeMadeHandler(handle));
  DeltaState* state = InitializeDeltaData(handle, static_cast<const uint8_t*>(request->buffer));
  if (!state || !AdjustHandleBlockEntry(handle, state)) {
    Record(E::kArchiveCorrupt, "%s - InitializeDeltaData error", "delta_open");
    CloseAndNeutralise(self, handle, true);
    return false;
  }
  if (NeedsOwnSectorTable(handle, state, request->flags)) request->flags |= kOpenArchivedNoTableRoom;
  bool ok = PassOn(self, request);
  if (ok && made && handle->handler) handle->handler->SetSource(made->Source(), handle->handler->BasePosition());
  made.reset();  // its reference on the source goes; the file's handler holds one of its own
  const bool rawPatches = handle->archive && (handle->archive->flags & kArchiveDeltaRaw);
  if (ok && !rawPatches) ok = PrepareSourceChain(state, ChainMode::kOpen);
  if (ok) return true;
  Record(E::kArchiveCorrupt, "%s - error and close", "delta_open");
  CloseAndNeutralise(self, handle, true);
  return false;
}

void FreeDeltaState(IOHandle* handle) {
  DeltaState* state = DeltaStateOf(handle);
  if (!state) return;
  delete[] state->appliedBuffer;
  // A source is only ever read: a failed close (a source left on the neutral stack) loses nothing.
  if (state->source) (void)SFileCloseFile(state->source);
  delete state;
  handle->deltaState = nullptr;
}

}  // namespace System_Varko
