// The delta layer's table: reads of the patched result (or of the raw patch data when the archive
// asks for it), writes that learn the patch, and the close that finishes a written delta file.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Archive;
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

// Archive flag 0x2000: delta files read as their patch data.
bool ReadsRawPatches(const IOHandle* handle) {
  return handle->archive && (handle->archive->flags & kArchiveDeltaRaw);
}

bool Close(IOLayer* self, IORequest* request) {
  IOHandle* handle = request->handle;
  // The close beneath gives back the file's reference on its archive; the finish below needs it.
  Archive* held = handle->archive ? Corvanta::Varko::GetArchivePtr(handle->archive->handle, true) : nullptr;
  bool ok = true;
  if (DeltaState* state = DeltaStateOf(handle)) {
    if ((state->written || state->patchRoom) && handle->archive && handle->archive->io)
      ok = FinishWrittenDelta(self, state);
    FreeDeltaState(handle);
  }
  ok = PassOn(self, request) && ok;
  if (held) ok = Corvanta::Varko::ReleaseArchivePtr(held) && ok;
  return ok;
}

bool Read(IOLayer* self, IORequest* request) {
  IOHandle* handle = request->handle;
  DeltaState* state = DeltaStateOf(handle);
  if (!state) return false;
  if (ReadsRawPatches(handle)) return PassOn(self, request);
  if (!PrepareSourceChain(state, ChainMode::kRead)) {
    request->length = 0;
    return false;
  }
  return ReadPatched(state, request);
}

bool Write(IOLayer* self, IORequest* request) {
  DeltaState* state = DeltaStateOf(request->handle);
  if (!state) return false;
  if (!state->written && !LearnWrittenPatch(state, request)) return false;
  const uint64_t offset = request->offset;
  const uint32_t length = request->length;
  // The writer beneath follows the entry's file size, which may have grown since the space was
  // reserved: bytes past the reservation would land on another file's data.
  if (state->patchRoom && (offset > state->patchRoom || length > state->patchRoom - offset)) {
    Record(E::kArchiveInvalidParameter, "%s - write of %u bytes at %llu passes the %llu bytes reserved - %s",
           "DeltaLayer", length, (unsigned long long)offset, (unsigned long long)state->patchRoom,
           request->handle->name ? request->handle->name : "");
    return false;
  }
  // The sum is fed before the bytes go down (no layer beneath may change them in place) and put
  // back when they do not arrive.
  const Corvanta::Crypto::Md5Context before = state->patchMD5;
  const bool inOrder = offset == state->patchFed;
  if (inOrder) Corvanta::Crypto::Md5Update(&state->patchMD5, request->buffer, length);
  if (!PassOn(self, request)) {
    state->patchMD5 = before;
    return false;
  }
  if (inOrder) state->patchFed += length;
  else if (length) state->patchOutOfOrder = true;
  state->written = 1;
  return true;
}

bool GetSize(IOLayer*, IORequest* request) {
  const DeltaState* state = DeltaStateOf(request->handle);
  if (!state) return false;
  request->offset = ReadsRawPatches(request->handle) ? state->deltaSize : state->targetSize;
  return true;
}

constexpr IOLayer kDeltaLayer = {
    kLayerDelta,
    nullptr,
    {DeltaOpen, Close, Read, Write, nullptr, GetSize, nullptr, nullptr, nullptr, nullptr, nullptr},
    {}};

}  // namespace

const IOLayer* DeltaLayerTable() { return &kDeltaLayer; }

bool ReadBeneathDelta(IOHandle* handle, uint64_t offset, void* buffer, uint32_t length) {
  const uint32_t slot = IOSlotIndex(kIORead);
  for (IOLayer* d = handle ? handle->stack : nullptr; d; d = d->next) {
    if (d->slots[slot] != kDeltaLayer.slots[slot]) continue;
    IORequest request = MakeIORequest(kIORead, handle);
    request.buffer = buffer;
    request.offset = offset;
    request.length = length;
    return CallBeneath(d, kIORead, &request) && request.length == length;
  }
  return false;
}

bool IsZeroMD5(const uint8_t md5[16]) {
  for (int i = 0; i < 16; ++i)
    if (md5[i]) return false;
  return true;
}

}  // namespace System_Varko
