// CRC-32 and MD5 of an archived file's data, fed in file order while it is read or written.
//
// Sums that a full read completes are checked against the ones the entry records (a value of 0
// records nothing) and then recorded; sums that writes complete are recorded only while they
// describe the file as it now is: a write back over summed bytes, or a size the sums do not reach,
// leaves no sums recorded instead of wrong ones.
#include <zlib.h>

#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Crypto.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Archive;

constexpr uint32_t kGapPiece = 1024;

struct VerifyState {
  uint32_t crc;
  Corvanta::Crypto::Md5Context md5;
  uint64_t verified;  // bytes from the start of the file fed to the sums
  uint64_t total;     // the file size; reaching it completes the sums
  uint32_t sums;      // kChecksumCrc32 and/or kChecksumMd5
  bool recorded;      // the entry holds this layer's sums of `total` bytes
  bool written;       // the file was written through this handle
  bool broken;        // a write went back over summed bytes: no sums can be completed
};

VerifyState* StateOf(IOHandle* handle) { return static_cast<VerifyState*>(handle->verifyState); }

void Restart(VerifyState* state) {
  state->crc = 0;
  Corvanta::Crypto::Md5Init(&state->md5);
  state->verified = 0;
}

// Copies the handle's entry (or only its sums) into the owner archive's block table.
void Publish(IOHandle* handle, bool sumsOnly) {
  Archive* archive = handle->archive;
  if (!archive) return;
  Corvanta::Lock::ScopedLock hold(archive->lock);
  if (handle->blockIndex >= archive->blockTable.size()) return;  // no block of its own (all ones)
  FileEntry& block = archive->blockTable[handle->blockIndex];
  if (!sumsOnly) {
    block = handle->entry;
    return;
  }
  block.crc32 = handle->entry.crc32;
  std::memcpy(block.md5, handle->entry.md5, sizeof block.md5);
}

bool HasMd5(const uint8_t md5[16]) {
  for (int i = 0; i < 16; ++i)
    if (md5[i]) return true;
  return false;
}

// Removes the sums of this layer's kinds from the entry: they no longer describe the file.
void ClearRecorded(IOHandle* handle, VerifyState* state) {
  FileEntry& entry = handle->entry;
  const bool crc = (state->sums & kChecksumCrc32) && entry.crc32;
  const bool md5 = (state->sums & kChecksumMd5) && HasMd5(entry.md5);
  state->recorded = false;
  if (!crc && !md5) return;
  if (crc) entry.crc32 = 0;
  if (md5) std::memset(entry.md5, 0, sizeof entry.md5);
  Publish(handle, true);
}

// The sums are complete: a read checks them against what the entry records, then they are recorded.
bool Complete(IOHandle* handle, VerifyState* state, bool reading) {
  const uint32_t crc = state->crc;
  Corvanta::Crypto::Md5Context md5 = state->md5;  // finished on a copy: writes may still extend the file
  uint8_t digest[16];
  Corvanta::Crypto::Md5Final(&md5, digest);
  FileEntry& entry = handle->entry;
  const bool wantCrc = state->sums & kChecksumCrc32, wantMd5 = state->sums & kChecksumMd5;
  if (reading && ((wantCrc && entry.crc32 && entry.crc32 != crc) ||
                  (wantMd5 && HasMd5(entry.md5) && std::memcmp(entry.md5, digest, 16) != 0))) {
    Restart(state);  // a whole read after a repair checks the file again
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveFileInvalid, "VerifyLayer - checksum mismatch - %s",
                                 handle->name ? handle->name : "");
  }
  if (wantCrc) entry.crc32 = crc;
  if (wantMd5) std::memcpy(entry.md5, digest, sizeof digest);
  state->recorded = true;
  Publish(handle, false);
  return true;
}

// Feeds the bytes that continue the summed prefix; bytes after a gap or before `verified` add nothing.
void Feed(VerifyState* state, uint64_t offset, const void* bytes, uint64_t length) {
  if (offset > state->verified || offset + length <= state->verified) return;
  const uint64_t skip = state->verified - offset;
  const uint8_t* data = static_cast<const uint8_t*>(bytes) + skip;
  const uint64_t count = length - skip;
  if (state->sums & kChecksumCrc32) state->crc = uint32_t(crc32(state->crc, data, uInt(count)));
  if (state->sums & kChecksumMd5) Corvanta::Crypto::Md5Update(&state->md5, data, size_t(count));
  state->verified += count;
}

// After a write or a size change: record the sums when they cover the file exactly, and take back
// sums recorded earlier when they no longer do.
void Reconcile(IOHandle* handle, VerifyState* state) {
  const bool exact = !state->broken && state->verified == state->total;
  if (exact && !state->recorded)
    (void)Complete(handle, state, false);  // a write checks nothing, so this cannot fail
  else if (!exact && state->recorded)
    ClearRecorded(handle, state);
}

bool Open(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  uint32_t flags = 0;
  if (Archive* archive = handle->archive) {
    Corvanta::Lock::ScopedLock hold(archive->lock);
    flags = archive->checksumFlags;
  }
  const uint32_t sums = flags & (kChecksumCrc32 | kChecksumMd5);
  if (!sums) return true;  // no sums kept: requests only pass through
  auto* state = new (std::nothrow) VerifyState{};
  if (!state) {
    IORequest close = MakeIORequest(kIOClose, handle);
    (void)CallBeneath(self, kIOOpen, &close);  // the open fails for want of memory in any case
    return false;
  }
  state->sums = sums;
  state->total = (request->entry ? request->entry : &handle->entry)->fileSize;
  Restart(state);
  handle->verifyState = state;
  return true;
}

bool Close(IOLayer* self, IORequest* request) {
  delete StateOf(request->handle);
  request->handle->verifyState = nullptr;
  return PassOn(self, request);
}

bool Read(IOLayer* self, IORequest* request) {
  const uint64_t offset = request->offset;
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  VerifyState* state = StateOf(handle);
  if (!state || state->broken || state->recorded) return true;

  // Bytes skipped by the read are read for the sums, unless that would be a large part of the file.
  const uint64_t gap = offset > state->verified ? offset - state->verified : 0;
  if (gap && !(gap > kGapPiece && gap > state->total / 10)) {
    uint8_t piece[kGapPiece];
    while (state->verified < offset) {
      IORequest fill = *request;
      fill.buffer = piece;
      fill.offset = state->verified;
      fill.length = uint32_t(offset - state->verified < kGapPiece ? offset - state->verified : kGapPiece);
      if (!PassOn(self, &fill)) return false;
      if (fill.length == 0) break;  // the file ends before the read: nothing more to feed
      Feed(state, fill.offset, piece, fill.length);
    }
  }
  Feed(state, offset, request->buffer, request->length);
  return state->verified == state->total ? Complete(handle, state, true) : true;
}

bool Write(IOLayer* self, IORequest* request) {
  const uint64_t offset = request->offset;
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  VerifyState* state = StateOf(handle);
  if (!state) return true;
  if (!state->written) {
    state->written = true;
    ClearRecorded(handle, state);  // the sums the entry had describe the file before this write
  }
  if (offset < state->verified) state->broken = true;
  else Feed(state, offset, request->buffer, request->length);
  Reconcile(handle, state);
  return true;
}

bool SetSize(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  if (VerifyState* state = StateOf(handle)) {
    state->total = request->offset;
    if (state->verified > state->total) state->broken = true;  // the sums hold bytes the file no longer has
    Reconcile(handle, state);
  }
  return true;
}

constexpr IOLayer kVerifyLayer = {
    kLayerVerify, nullptr, {Open, Close, Read, Write, nullptr, nullptr, SetSize, nullptr, nullptr, nullptr, nullptr}, {}};

}  // namespace

const IOLayer* VerifyLayerTable() { return &kVerifyLayer; }

}  // namespace System_Varko
