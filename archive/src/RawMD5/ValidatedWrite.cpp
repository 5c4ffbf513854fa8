// Writing through the raw-MD5 handle: the digest of every chunk a write touches is computed before
// the bytes go down. A chunk the write covers only in part is completed from what was written of
// it before (read back and checked) and zeros beyond; a gap between the bytes written so far and
// the write is zeros, digested like written bytes, so that the file reads back whatever its
// writer leaves unwritten. Pieces of any size give the digests of one write of the whole file.
#include <algorithm>
#include <cstring>

#include "Archive/Errors.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"
#include "RawMD5/RawMD5Internal.h"

namespace System_Varko::RawMD5 {
namespace {
namespace E = Corvanta::Error;

constexpr size_t kZeroPiece = 65536;
const uint8_t kZeros[kZeroPiece] = {};

bool Refuse(const RawMD5State* state, const char* why, uint64_t offset, uint32_t length) {
  return Corvanta::Varko::Fail(E::kArchiveInvalidParameter, "%s - write of %u bytes at %llu refused: %s - %s",
                               "RawMD5Layer", length, (unsigned long long)offset, why, state->name.c_str());
}

// The file grows to `end` bytes: the digest table grows with it, new digests zero.
bool Grow(RawMD5State* state, uint64_t end) {
  const uint64_t count = RawChunkCount(end, state->chunkSize);
  const uint64_t bytes = count * 16;
  const size_t old = state->digests.size;
  if (bytes > old) {
    if (count > (~uint64_t(0) >> 4) || bytes > SIZE_MAX || !state->digests.Resize(size_t(bytes)))
      return Corvanta::Varko::Fail(E::kArchiveNotEnoughMemory, "%s - no room for %llu digests - %s", "RawMD5Layer",
                                   (unsigned long long)count, state->name.c_str());
    std::memset(state->digests.data() + old, 0, size_t(bytes) - old);
  }
  state->storedSize = end;
  state->chunkCount = count;
  return true;
}

// The digest of chunk c after a write of [offset, end) whose data starts at `data`, the file then
// holding `after` bytes.
bool Digest(RawMD5State* state, uint64_t c, const uint8_t* data, uint64_t offset, uint64_t end, uint64_t after) {
  const uint64_t k = state->chunkSize;
  const uint64_t start = c * k;
  const uint64_t valid = std::min(start + k, after);
  uint8_t* digest = state->digests.data() + c * 16;
  if (offset <= start && end >= valid) {
    Corvanta::Crypto::Md5Digest(digest, data + (start - offset), size_t(valid - start));
    return true;
  }
  if (!EnsureScratch(state, 1)) return false;
  uint8_t* chunk = state->scratch.data();
  const uint64_t before = state->written > start ? std::min(start + k, state->written) - start : 0;
  bool repaired = false;
  if (before && (!ReadStored(state, chunk, start, before) || !ValidateBlock(state, chunk, c, uint32_t(before), &repaired)))
    return Corvanta::Varko::Fail(E::kArchiveFileInvalid, "%s - chunk %llu written before cannot be read back - %s",
                                 "RawMD5Layer", (unsigned long long)c, state->name.c_str());
  std::memset(chunk + before, 0, size_t(valid - start - before));
  const uint64_t from = std::max(start, offset), to = std::min(valid, end);
  if (to > from) std::memcpy(chunk + (from - start), data + (from - offset), size_t(to - from));
  Corvanta::Crypto::Md5Digest(digest, chunk, size_t(valid - start));
  return true;
}

}  // namespace

bool ValidatedWrite(RawMD5State* state, const void* buffer, uint64_t offset, uint32_t length) {
  if (!state->writeMode) return Refuse(state, "the file is not open for writing", offset, length);
  if (state->filePosition == kNoBasePosition || offset < state->filePosition)
    return Refuse(state, "the position lies before the file's data", offset, length);
  const uint64_t relative = offset - state->filePosition;
  if (relative > ~uint64_t(0) - length) return Refuse(state, "the end lies past every position", offset, length);
  if (length == 0) return true;
  const uint64_t end = relative + length;
  if (end > kRawChunkSizeLimit) return Refuse(state, "raw-chunk files stop short of 2 GiB", offset, length);
  if (end > state->storedSize && !Grow(state, end)) return false;
  const auto* data = static_cast<const uint8_t*>(buffer);
  const uint64_t after = std::max(state->written, end);
  const uint64_t from = std::min(relative, state->written);
  for (uint64_t c = from / state->chunkSize; c <= (end - 1) / state->chunkSize; ++c)
    if (!Digest(state, c, data, relative, end, after)) return false;
  for (uint64_t at = state->written; at < relative;) {
    const uint64_t piece = std::min<uint64_t>({relative - at, state->chunkSize, kZeroPiece});
    if (!WriteStored(state, kZeros, at, piece)) return false;
    at += piece;
  }
  if (!WriteStored(state, data, relative, length)) return false;
  state->written = after;
  return true;
}

}  // namespace System_Varko::RawMD5
