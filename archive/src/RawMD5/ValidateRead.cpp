// Reading through the raw-MD5 handle: every chunk a read touches is checked against its digest.
// Whole chunks are read and checked in the caller's buffer; the chunks at the ends of a read that
// starts or ends inside one are completed in the scratch, and repaired bytes go back to the
// caller's buffer at the place they came from.
#include <algorithm>
#include <cstring>
#include <new>

#include "Archive/Errors.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "RawMD5/RawMD5Internal.h"

namespace System_Varko::RawMD5 {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

constexpr int kRepairAttempts = 3;
// Raw transfers reach the base handler in pieces of at most this many bytes (its lengths are u32).
constexpr uint64_t kPiece = uint64_t(1) << 30;

bool DigestMatches(const uint8_t* data, uint32_t length, const uint8_t* expected) {
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, data, length);
  return std::memcmp(digest, expected, 16) == 0;
}

// The archive-relative size of the handle's source (the archive's file); all ones when unknown.
uint64_t SourceSize(const IOHandle* handle) {
  IOHandle* source = handle->handler ? handle->handler->Source() : nullptr;
  if (!source) return ~uint64_t(0);
  IORequest request = MakeIORequest(kIOGetSize, source);
  return SendIORequest(source, &request) ? request.offset : ~uint64_t(0);
}

struct Transfer {
  uint64_t offset;  // relative to P
  uint64_t end;
  uint64_t first, last;  // chunks of the first and last byte
  Mode mode;
};

// Sets the state's partial flags for a read of `length` bytes at archive position `offset`.
bool Classify(RawMD5State* state, uint64_t offset, uint32_t length, Transfer* t) {
  if (state->filePosition == kNoBasePosition || offset < state->filePosition) return false;
  const uint64_t relative = offset - state->filePosition;
  const uint64_t size = state->storedSize;
  if (relative > size || length > size - relative) return false;
  const uint64_t k = state->chunkSize;
  t->offset = relative;
  t->end = relative + length;
  t->first = relative / k;
  t->last = (t->end - 1) / k;
  state->headPartial = state->tailPartial = state->inLastChunk = false;
  if (relative == 0 && t->end == size) {
    t->mode = kWholeFile;
    return true;
  }
  state->headPartial = relative % k != 0;
  state->tailPartial = t->end % k != 0 && t->end != size;
  state->inLastChunk = size % k != 0 && t->end > (state->chunkCount - 1) * k;
  const bool partial = state->headPartial || state->tailPartial;
  t->mode = t->first == t->last && partial ? kOneChunk : kSpan;
  return !partial || EnsureScratch(state, t->mode == kOneChunk ? 1 : 2);
}

// The chunk at the head of a span, its front part read into the scratch, the rest from the buffer.
bool ValidateHead(RawMD5State* state, const Transfer& t, uint8_t* buffer, uint8_t* slot) {
  const uint64_t start = t.first * state->chunkSize;
  const uint32_t length = ChunkLength(state, t.first);
  const uint64_t front = t.offset - start;
  std::memcpy(slot + front, buffer, size_t(length - front));
  bool repaired = false;
  if (!ValidateBlock(state, slot, t.first, length, &repaired)) return false;
  if (repaired) std::memcpy(buffer, slot + front, size_t(length - front));
  return true;
}

// The chunk at the tail of a span: its front from the buffer, its back part read into the scratch.
bool ValidateTail(RawMD5State* state, const Transfer& t, uint8_t* buffer, uint8_t* slot) {
  const uint64_t start = t.last * state->chunkSize;
  const uint32_t length = ChunkLength(state, t.last);
  const uint64_t inBuffer = t.end - start;
  std::memcpy(slot, buffer + (start - t.offset), size_t(inBuffer));
  bool repaired = false;
  if (!ValidateBlock(state, slot, t.last, length, &repaired)) return false;
  if (repaired) std::memcpy(buffer + (start - t.offset), slot, size_t(inBuffer));
  return true;
}

bool ReadOneChunk(RawMD5State* state, const Transfer& t, uint8_t* buffer) {
  const uint64_t start = t.first * state->chunkSize;
  const uint32_t length = ChunkLength(state, t.first);
  uint8_t* slot = state->scratch.data();
  bool repaired = false;
  if (!ReadStored(state, slot, start, length) || !ValidateBlock(state, slot, t.first, length, &repaired))
    return false;
  std::memcpy(buffer, slot + (t.offset - start), size_t(t.end - t.offset));
  return true;
}

bool ReadSpan(RawMD5State* state, const Transfer& t, uint8_t* buffer) {
  const uint64_t k = state->chunkSize;
  uint8_t* headSlot = state->scratch.data();
  uint8_t* tailSlot = headSlot + (state->tailPartial ? SlotSize(state) : 0);
  if (!ReadStored(state, buffer, t.offset, t.end - t.offset)) return false;
  if (state->headPartial && !ReadStored(state, headSlot, t.first * k, t.offset - t.first * k)) return false;
  if (state->tailPartial) {
    const uint64_t tailStart = t.last * k;
    const uint64_t tailEnd = tailStart + ChunkLength(state, t.last);
    if (!ReadStored(state, tailSlot + (t.end - tailStart), t.end, tailEnd - t.end)) return false;
  }
  if (state->headPartial && !ValidateHead(state, t, buffer, headSlot)) return false;
  const uint64_t wholeFrom = state->headPartial ? t.first + 1 : t.first;
  const uint64_t wholeEnd = state->tailPartial ? t.last : t.last + 1;
  for (uint64_t c = wholeFrom; c < wholeEnd; ++c) {
    bool repaired = false;
    if (!ValidateBlock(state, buffer + (c * k - t.offset), c, ChunkLength(state, c), &repaired)) return false;
  }
  return !state->tailPartial || ValidateTail(state, t, buffer, tailSlot);
}

}  // namespace

uint32_t ChunkLength(const RawMD5State* state, uint64_t chunk) {
  const uint64_t start = chunk * state->chunkSize;
  return uint32_t(std::min<uint64_t>(state->chunkSize, state->storedSize - start));
}

uint64_t SlotSize(const RawMD5State* state) { return std::min<uint64_t>(state->chunkSize, state->storedSize); }

bool EnsureScratch(RawMD5State* state, uint32_t slots) {
  const uint64_t wanted = SlotSize(state) * slots;
  if (state->scratch.size >= wanted) return true;
  if (wanted > SIZE_MAX || !state->scratch.Resize(size_t(wanted)))
    return Corvanta::Varko::Fail(E::kArchiveNotEnoughMemory, "%s - no room for %llu bytes of chunks - %s",
                                 "RawMD5Layer", (unsigned long long)wanted, state->name.c_str());
  return true;
}

bool ReadStored(RawMD5State* state, void* buffer, uint64_t relative, uint64_t length) {
  IOHandle* handle = state->handle;
  if (!handle->handler || !handle->readEntry || state->filePosition == kNoBasePosition) return false;
  handle->handler->SetBasePosition(state->filePosition);
  auto* out = static_cast<uint8_t*>(buffer);
  while (length) {
    uint32_t piece = uint32_t(std::min(length, kPiece));
    const uint32_t wanted = piece;
    if (!handle->readEntry(handle->handler, out, relative, &piece) || piece != wanted) return false;
    out += piece;
    relative += piece;
    length -= piece;
  }
  return true;
}

bool WriteStored(RawMD5State* state, const void* buffer, uint64_t relative, uint64_t length) {
  IOHandle* handle = state->handle;
  if (!handle->handler || !handle->writeEntry || state->filePosition == kNoBasePosition) return false;
  handle->handler->SetBasePosition(state->filePosition);
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (length) {
    const uint32_t piece = uint32_t(std::min(length, kPiece));
    if (!handle->writeEntry(handle->handler, in, relative, piece)) return false;
    in += piece;
    relative += piece;
    length -= piece;
  }
  return true;
}

bool ValidateBlock(RawMD5State* state, uint8_t* data, uint64_t chunk, uint32_t length, bool* repaired) {
  uint8_t* expected = state->digests.data() + chunk * 16;
  // A chunk a writer has not digested yet has nothing to be checked against.
  if (state->writeMode && !Corvanta::Varko::HasMd5(expected)) return true;
  if (DigestMatches(data, length, expected)) return true;
  Corvanta::Varko::VrkErrorHandler* handler = state->handle->errorHandler;
  if (!handler) return false;
  for (int attempt = 1; attempt <= kRepairAttempts; ++attempt) {
    const bool answered =
        handler->HandleMD5BlockError(state->handle, data, state->storedSize, chunk, state->chunkSize, length, expected);
    if (answered) *repaired = true;
    const bool valid = answered && DigestMatches(data, length, expected);
    Record(E::kArchiveFileInvalid, "%s - ValidateBlock fail %lld %d %d %d", "ValidateBlock", (long long)chunk,
           int(length), attempt, int(valid));
    if (valid) return true;
  }
  return false;
}

bool InitializeMD5Buffer(RawMD5State* state) {
  if (state->digests.size) return true;
  const uint64_t count = state->chunkCount;
  const uint64_t at = state->filePosition;
  const uint64_t size = state->storedSize;
  // The table's end in the archive, counted so that no sum can wrap.
  const uint64_t archiveSize = SourceSize(state->handle);
  const bool fits = count <= (~uint64_t(0) >> 4) && at <= archiveSize && size <= archiveSize - at &&
                    count * 16 <= archiveSize - at - size;
  if (!fits)
    return Corvanta::Varko::Fail(E::kArchiveFileInvalid,
                                 "%s - digest table of %llu chunks after %llu bytes at %llu lies past the archive's "
                                 "end (%llu) - %s",
                                 "InitializeMD5Buffer", (unsigned long long)count, (unsigned long long)size,
                                 (unsigned long long)at, (unsigned long long)archiveSize, state->name.c_str());
  if (count * 16 > SIZE_MAX || !state->digests.Resize(size_t(count * 16)))
    return Corvanta::Varko::Fail(E::kArchiveNotEnoughMemory, "%s - no room for %llu digests - %s",
                                 "InitializeMD5Buffer", (unsigned long long)count, state->name.c_str());
  if (ReadStored(state, state->digests.data(), size, count * 16)) return true;
  (void)state->digests.Resize(0);  // freeing cannot fail
  return false;
}

bool ValidateRead(RawMD5State* state, void* buffer, uint64_t offset, uint32_t length) {
  state->buffer = static_cast<uint8_t*>(buffer);
  state->length = length;
  Transfer t{};
  bool ok = Classify(state, offset, length, &t);
  if (!ok) {
    Record(E::kArchiveInvalidParameter, "%s - %u bytes at %llu lie outside the file's %llu stored bytes (at %llu) - %s",
           "ValidateRead", length, (unsigned long long)offset, (unsigned long long)state->storedSize,
           (unsigned long long)state->filePosition, state->name.c_str());
  } else {
    ok = InitializeMD5Buffer(state);
    if (ok) ok = t.mode == kOneChunk ? ReadOneChunk(state, t, state->buffer) : ReadSpan(state, t, state->buffer);
  }
  state->buffer = nullptr;
  state->length = 0;
  if (ok) return true;
  Record(E::kArchiveFileInvalid, "%s - InitializeMD5Buffer fail %d %lld", "ValidateRead", int(t.mode),
         (long long)offset);
  // A reader loads the table again next time; a writer's table holds the digests it computed.
  if (!state->writeMode) (void)state->digests.Resize(0);
  return false;
}

}  // namespace System_Varko::RawMD5
