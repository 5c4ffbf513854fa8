// The raw-MD5 layer's slots: open makes the state, read and write check and digest, physicalSpan
// widens a range to whole chunks, close writes the digest table of a written file and frees the
// handle's own handler and error handler. Nothing is passed down: the layers beneath a raw-MD5
// handle (offset and default) hold no file; its bytes move through its own base handler.
#include <algorithm>
#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "RawMD5/RawMD5Internal.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
using RawMD5::StateOf;
namespace E = Corvanta::Error;

bool Open(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!request->entry || request->length == 0) return false;
  auto* state = new (std::nothrow) RawMD5State;
  if (!state) return Corvanta::Varko::Fail(E::kArchiveNotEnoughMemory, "%s - out of memory", "RawMD5Layer");
  const FileEntry& entry = *request->entry;
  handle->entry = entry;
  state->handle = handle;
  state->chunkSize = request->length;
  state->storedSize = entry.storedSize ? entry.storedSize : entry.fileSize;
  state->chunkCount = RawChunkCount(state->storedSize, state->chunkSize);
  state->filePosition = entry.position;
  if (state->storedSize > kRawChunkSizeLimit) {
    delete state;
    return Corvanta::Varko::Fail(E::kArchiveFileInvalid, "%s - %llu bytes: raw-chunk files stop short of 2 GiB - %s",
                                 "RawMD5Layer", (unsigned long long)entry.storedSize,
                                 request->name ? request->name : "");
  }
  // As the read layer decides: a rewrite in place, or read-write on an archive open for writing.
  const Corvanta::Varko::Archive* archive = handle->archive;
  state->writeMode = (request->flags & kOpenInPlace) ||
                     ((request->flags & kOpenReadWrite) && archive && (archive->flags & kArchiveWritable));
  if (state->writeMode && state->chunkCount) {
    const uint64_t count = state->chunkCount;
    if (count > (SIZE_MAX >> 4) || !state->digests.Resize(size_t(count * 16))) {
      delete state;
      return Corvanta::Varko::Fail(E::kArchiveNotEnoughMemory, "%s - no room for %llu digests", "RawMD5Layer",
                                   (unsigned long long)count);
    }
    std::memset(state->digests.data(), 0, state->digests.size);
  }
  handle->rawMD5State = state;
  return true;
}

bool Close(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  RawMD5State* state = StateOf(handle);
  bool ok = true;
  if (state && state->writeMode && state->written) {
    const uint64_t bytes = RawChunkCount(state->written, state->chunkSize) * 16;
    ok = bytes <= state->digests.size && RawMD5::WriteStored(state, state->digests.data(), state->written, bytes);
    if (!ok)
      Record(E::kArchiveIoFailed, "%s - the digest table of %llu bytes was not written - %s", "RawMD5Layer",
             (unsigned long long)bytes, state->name.c_str());
  }
  delete handle->handler;  // the handle's own base handler, made on the heap
  handle->handler = nullptr;
  delete handle->errorHandler;
  handle->errorHandler = nullptr;
  handle->name = nullptr;  // it was the state's copy
  delete state;
  handle->rawMD5State = nullptr;
  return ok;
}

bool Read(IOLayer*, IORequest* request) {
  RawMD5State* state = StateOf(request->handle);
  const uint32_t length = request->length;
  request->length = 0;
  if (!state || state->filePosition == kNoBasePosition || request->offset < state->filePosition) return false;
  if (length == 0) return true;
  bool ok;
  if (request->flags & kRawMD5ReadUnchecked)
    ok = RawMD5::ReadStored(state, request->buffer, request->offset - state->filePosition, length);
  else
    ok = RawMD5::ValidateRead(state, request->buffer, request->offset, length);
  if (ok) request->length = length;
  return ok;
}

bool Write(IOLayer*, IORequest* request) {
  RawMD5State* state = StateOf(request->handle);
  if (state && RawMD5::ValidatedWrite(state, request->buffer, request->offset, request->length)) return true;
  request->length = 0;
  return false;
}

// Ranges relative to the file's stored data, as the sector handlers ask.
bool PhysicalSpan(IOLayer*, IORequest* request) {
  const RawMD5State* state = StateOf(request->handle);
  if (!state || request->length == 0 || request->offset >= state->storedSize) return true;
  const uint64_t k = state->chunkSize;
  const uint64_t start = request->offset / k * k;
  const uint64_t wanted = std::min(state->storedSize, request->offset + request->length);
  const uint64_t end = std::min(state->storedSize, RawChunkCount(wanted, state->chunkSize) * k);
  if (end - start > 0xFFFFFFFF) return false;
  request->offset = start;
  request->length = uint32_t(end - start);
  return true;
}

constexpr IOLayer kRawMD5Layer = {
    kLayerRawMd5,
    nullptr,
    {Open, Close, Read, Write, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, PhysicalSpan},
    {}};

}  // namespace

const IOLayer* RawMD5LayerTable() { return &kRawMD5Layer; }

void UpdateRawMD5FilePosition(IOHandle* source, uint64_t position) {
  if (!source || !source->stack || !(source->stack->type & kLayerRawMd5)) return;
  RawMD5State* state = StateOf(source);
  if (!state) return;
  state->filePosition = position;
  if (source->handler) source->handler->SetBasePosition(position);
}

}  // namespace System_Varko
