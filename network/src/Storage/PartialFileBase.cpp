// What both forms of partial file share: questions and plans over the bitfield, data reads and
// writes anywhere in the data, and the marking of ranges present or missing.
#include <algorithm>

#include "Corvanta/String.h"
#include "Storage/PartialChunkTracker.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {

// Answers which bytes of a partial file are on disk, plans the fetch of those that are not, and
// records new ones. Data is written first and marked afterwards: whole chunks set their bit at
// once, while pieces collect in partial_ until they cover their chunk. Changed bits are noted
// through AddDirtyRange and reach the disk with a later FlushBitfield. The recursive mutex guards
// the bits and complete_, and lets the public methods call each other while holding it. The chunk
// size must be set before any range is turned into chunks, as it is the divisor.
PartialFileBase::PartialFileBase(uint64_t dataSize, uint32_t fileVersion, const char* name)
    : BackingStore(kSourcePartialFile),
      dataSize_(dataSize),
      fileVersion_(fileVersion),
      name_(Internal::SlashPath(name)) {}

// A derived class must save its bits in its own destructor, as PartialFile does through Close,
// because they are gone after this.
PartialFileBase::~PartialFileBase() {
  if (bits_) BitfieldFactory()->Destroy(bits_);
}

// Takes ownership of the bitfield; installing the current one again must not destroy it.
void PartialFileBase::InstallBitfield(Bitfield* bits) {
  if (bits_ && bits_ != bits) BitfieldFactory()->Destroy(bits_);
  bits_ = bits;
}

bool PartialFileBase::ReadData(void* buffer, uint64_t offset, uint64_t length) {
  return data_ && Internal::ReadAll(data_, buffer, offset, length);
}

bool PartialFileBase::WriteDataBytes(const void* buffer, uint64_t offset, uint64_t length) {
  return data_ && Internal::WriteAll(data_, buffer, offset, length);
}

void PartialFileBase::SetChunkPresent(uint64_t chunk) {
  if (bits_) bits_->Set(chunk);
  // The whole chunk is there now, so ranges collected for it are obsolete.
  if (partial_) partial_->Forget(chunk);
}

bool PartialFileBase::Fetch(void* buffer, uint64_t offset, uint64_t length) {
  // Comparing with the remainder avoids the overflow that offset + length could have.
  if (!buffer || offset > dataSize_ || length > dataSize_ - offset) return false;
  if (!IsRangeLocal(offset, length)) return false;
  // The bytes of present chunks are never rewritten, so the read needs no lock.
  return ReadData(buffer, offset, length);
}

bool PartialFileBase::IsRangeLocal(uint64_t offset, uint64_t length) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // These two cases answer true before the range is checked against the data size.
  if (complete_ || length == 0) return true;
  if (!bits_ || offset >= dataSize_ || length > dataSize_ - offset) return false;
  // The last chunk is inclusive: with 100-byte chunks, offset 150 and length 100 end at byte 249,
  // so chunks 1 and 2 are checked.
  const uint64_t last = (offset + length - 1) / chunkSize_;
  for (uint64_t chunk = offset / chunkSize_; chunk <= last; ++chunk)
    if (!bits_->Get(chunk)) return false;
  return true;
}

uint64_t PartialFileBase::CountLocalBytes(uint64_t offset, uint64_t length) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (complete_) return length;
  // An offset past the data makes the range empty instead of wrapping the subtraction.
  const uint64_t end = offset + std::min(length, dataSize_ > offset ? dataSize_ - offset : 0);
  uint64_t local = 0;
  for (uint64_t at = offset; at < end;) {
    const uint64_t chunk = at / chunkSize_, next = std::min(end, (chunk + 1) * chunkSize_);
    // Counts only the part inside the range: for bytes 50 to 150 with 100-byte chunks and only
    // chunk 0 present, the result is 50.
    if (ChunkPresent(chunk)) local += next - at;
    at = next;
  }
  return local;
}

uint64_t PartialFileBase::GetLocalSize() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (complete_) return dataSize_;
  // A short last chunk counts as a full one, hence the limit: 250 bytes in three present chunks of
  // 100 would give 300.
  return bits_ ? std::min(dataSize_, bits_->CountSet() * chunkSize_) : 0;
}

bool PartialFileBase::IsComplete() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return complete_;
}

bool PartialFileBase::LacksLock() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return !lock_.Held();
}

// Moves the start to the first missing byte and keeps the end. With 100-byte chunks 0 and 1
// present, start 50 and length 300 become start 200 and length 150. False means that nothing in
// the range is missing.
bool PartialFileBase::SkipPresentPrefix(FetchPlan* plan) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (plan->length == 0) return false;
  const uint64_t end = plan->start + plan->length;
  while (plan->start < end) {
    const uint64_t chunk = plan->start / chunkSize_;
    if (!ChunkPresent(chunk)) {
      plan->length = end - plan->start;
      return true;
    }
    plan->start = std::min(end, (chunk + 1) * chunkSize_);
  }
  plan->length = 0;
  return false;
}

// Cuts the plan at the next present chunk. It expects SkipPresentPrefix to have run, since a start
// inside a present chunk gives length 0.
bool PartialFileBase::MeasureMissingRun(FetchPlan* plan) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const uint64_t end = plan->start + plan->length;
  uint64_t at = plan->start;
  while (at < end) {
    const uint64_t chunk = at / chunkSize_;
    if (ChunkPresent(chunk)) break;
    at = std::min(end, (chunk + 1) * chunkSize_);
  }
  plan->length = at - plan->start;
  return plan->length != 0;
}

void PartialFileBase::AlignRange(FetchPlan* plan) {
  if (plan->length == 0) {
    plan->chunkCount = 0;
    return;
  }
  const uint64_t k = chunkSize_;
  const uint64_t start = plan->start / k * k;
  // Only the end of the data may cut a chunk short, which is also what WriteChunks accepts. With
  // 250 bytes in chunks of 100, start 120 and length 100 become 100 and 150, or two chunks.
  const uint64_t end = std::min(dataSize_, (plan->start + plan->length + k - 1) / k * k);
  plan->start = start;
  plan->length = end > start ? end - start : 0;
  plan->chunkCount = ChunkCount(plan->length, chunkSize_);
}

bool PartialFileBase::WriteData(const void* buffer, uint64_t offset, uint64_t count) {
  if (!buffer || offset > dataSize_ || count > dataSize_ - offset) return false;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // A failed write returns before any chunk is marked, so no bit claims bytes that were not
  // written.
  if (!WriteDataBytes(buffer, offset, count)) return false;
  return MarkRangePresent(offset, count);
}

bool PartialFileBase::MarkRangePresent(uint64_t offset, uint64_t count) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (offset > dataSize_ || count > dataSize_ - offset) return false;
  if (count == 0 || complete_) return true;
  const uint64_t k = chunkSize_, end = offset + count;
  int64_t firstMarked = -1, lastMarked = -1;
  for (uint64_t chunk = offset / k; chunk * k < end; ++chunk) {
    const uint64_t chunkStart = chunk * k, chunkEnd = std::min(dataSize_, chunkStart + k);
    bool whole = offset <= chunkStart && end >= chunkEnd;
    if (!whole) {
      // Made only when a piece first arrives; it also takes over ranges left waiting under the
      // lock name by an earlier tracker.
      if (!partial_)
        partial_ = std::make_unique<PartialChunkTracker>(chunkSize_, bits_ ? bits_->ChunkCount() : 0,
                                                         uint32_t(dataSize_ % k), lock_.name);
      // Offsets within the chunk: bytes 150 to 320 with chunks of 100 add 50 to 100 of chunk 1 and
      // 0 to 20 of chunk 3, while chunk 2 is whole.
      const uint32_t first = uint32_t(std::max(offset, chunkStart) - chunkStart);
      const uint32_t last = uint32_t(std::min(end, chunkEnd) - chunkStart);
      whole = partial_->AddBytes(chunk, first, last);
    }
    if (!whole) continue;
    SetChunkPresent(chunk);
    if (firstMarked < 0) firstMarked = int64_t(chunk);
    lastMarked = int64_t(chunk);
  }
  if (firstMarked >= 0) AddDirtyRange(uint64_t(firstMarked), uint64_t(lastMarked));
  return true;
}

bool PartialFileBase::MarkRangeMissing(uint64_t offset, uint64_t length) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (length == 0 || offset >= dataSize_ || !bits_) return true;
  const uint64_t end = offset + std::min(length, dataSize_ - offset);
  const uint64_t first = offset / chunkSize_, last = (end - 1) / chunkSize_;
  for (uint64_t chunk = first; chunk <= last; ++chunk) {
    // A chunk touched by even one byte of the range is dropped entirely, since a bit cannot
    // describe half a chunk.
    bits_->Clear(chunk);
    if (partial_) partial_->Forget(chunk);
  }
  // While this stayed true, IsRangeLocal would go on answering yes without looking at the bits.
  complete_ = false;
  AddDirtyRange(first, last);
  // The bits in memory already send the next read to the network; a failed save only leaves the
  // bits on disk as they were, which the next open's checks handle like any other damage.
  (void)FlushBitfield();
  return true;
}

// Returns false when a present chunk ended the run, so more may be missing behind it, and true
// when the range was searched to its end.
bool PartialFileBase::FindMissingRun(uint64_t offset, uint64_t length, MissingRun* out) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  *out = MissingRun{};
  if (length == 0 || offset >= dataSize_) return true;
  const uint64_t k = chunkSize_;
  const uint64_t last = (offset + std::min(length, dataSize_ - offset) - 1) / k;
  uint64_t chunk = offset / k;
  while (chunk <= last && ChunkPresent(chunk)) ++chunk;
  if (chunk > last) return true;
  // The run starts on a chunk boundary, which can lie before the offset asked for.
  out->offset = chunk * k;
  for (; chunk <= last; ++chunk) {
    if (ChunkPresent(chunk)) break;
    out->length += k;
    ++out->chunkCount;
  }
  // The last chunk was counted in full: chunks 2 to 4 of 450 bytes add up to 300 and are cut to
  // 250.
  out->length = std::min(out->length, dataSize_ - out->offset);
  return chunk > last;
}

bool PartialFileBase::Matches(const char* name, uint64_t dataSize, uint32_t fileVersion) {
  // The version must be equal here, sign included, whereas Load compares only magnitudes.
  if (!name || fileVersion != fileVersion_ || dataSize != dataSize_) return false;
  std::string wanted = Internal::SlashPath(name);
  if (wanted.size() > 1024) return false;
  return String::EqualNoCase(wanted.c_str(), name_.c_str());
}

}  // namespace Corvanta::Storage
