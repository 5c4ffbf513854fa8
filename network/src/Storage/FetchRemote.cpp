// The remote pieces of a streamed read: downloaded, handed to the reader and stored.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage {
namespace {
// One download fetches at most this much, and at most one part file's data: a long run of missing
// chunks becomes several downloads, each stored as it arrives.
constexpr uint64_t kMaxPieceBytes = 4u << 20;

uint64_t PieceLimit(TrackedFile* file) {
  const uint64_t k = file->ChunkSize();
  uint64_t limit = kMaxPieceBytes;
  if (HttpSource* http = file->Http()) {
    Streaming::ManifestInfo* info = Streaming::GetManifestInfo();
    if (const Streaming::Manifests::FileItem* item = info->FindActiveFile(http->PathId()); item && item->layout)
      limit = std::min<uint64_t>(limit, uint64_t(item->layout->partSize));
  }
  return std::max(k, limit / k * k);
}
}  // namespace

bool FetchRemoteAligned(TrackedFile* file, void* buffer, uint64_t offset, uint64_t length) {
  HttpSource* http = file ? file->Http() : nullptr;
  if (!http || !buffer) return false;
  const uint64_t limit = PieceLimit(file);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (uint64_t done = 0; done < length;) {
    const uint64_t piece = std::min(limit, length - done);
    if (!http->Fetch(out + done, offset + done, piece)) return false;
    Streaming::Transport::DownloadRateStats::AddBytes(piece);
    // Straight from the reader's buffer: the bytes are already where they must be read from. A
    // failed write leaves the chunks missing, to be fetched again next time.
    if (PartialFileBase* store = file->Store()) (void)store->WriteChunks(out + done, offset + done, piece);
    done += piece;
  }
  return true;
}

bool FetchRemoteUnaligned(TrackedFile* file, void* buffer, uint64_t offset, uint64_t length) {
  HttpSource* http = file ? file->Http() : nullptr;
  if (!http || !buffer) return false;
  FetchPlan range;
  range.start = offset;
  range.length = length;
  PartialFileBase* store = file->Store();
  if (store) store->AlignRange(&range);
  if (range.start > offset || range.start + range.length < offset + length) return false;

  // The whole chunk is staged in a cache slot when it fits one and one is free, else in memory of
  // its own: a busy cache never fails a read.
  ChunkCache& cache = file->Tracker()->Cache();
  uint16_t slots = range.length <= DefaultChunkSize ? cache.AllocateBest(1) : 0;
  std::unique_ptr<uint8_t[]> own;
  uint8_t* stage = ChunkCache::Count(slots) ? cache.Slot(ChunkCache::First(slots)) : nullptr;
  if (!stage) {
    own.reset(new uint8_t[range.length]);
    stage = own.get();
  }
  const bool fetched = http->Fetch(stage, range.start, range.length);
  if (fetched) {
    std::memcpy(buffer, stage + (offset - range.start), length);
    Streaming::Transport::DownloadRateStats::AddBytes(range.length);
    if (store) (void)store->WriteChunks(stage, range.start, range.length);  // failed: fetched again next time
  }
  cache.Release(slots);
  return fetched;
}

bool PlanFetch(TrackedFile* file, uint64_t position, uint64_t wanted, FetchPlan* plan) {
  PartialFileBase* store = file ? file->Store() : nullptr;
  if (!store) return false;
  plan->start = position;
  plan->length = wanted;
  plan->chunkCount = 0;
  (void)store->SkipPresentPrefix(plan);
  if (CacheSource* cache = file->Cache())
    while (cache->SkipPresentPrefix(plan)) {
    }
  (void)store->MeasureMissingRun(plan);
  if (CacheSource* cache = file->Cache()) (void)cache->MeasureMissingRun(plan);
  store->AlignRange(plan);
  return plan->start + plan->length >= position + wanted;
}

void ClassifyChunkRange(ChunkRange* out, uint64_t position, uint64_t wanted, const FetchPlan& plan) {
  const uint64_t k = out->chunkSize ? out->chunkSize : DefaultChunkSize;
  out->offset = position;
  out->length = wanted;
  out->state = kChunkNone;
  if (plan.start > position) {
    out->state = kChunkLocal;
    out->length = std::min(wanted, plan.start - position);
    return;
  }
  if (plan.start == position && plan.length == 0) {
    out->state = kChunkLocal;
    return;
  }
  const uint64_t planEnd = plan.start + plan.length;
  if (planEnd <= position) return;  // a plan that does not reach the position: no state
  out->length = std::min(wanted, planEnd - position);
  if (position % k == 0 && out->length >= k) {
    out->state = kChunkRemoteAligned;
    out->length = out->length / k * k;
  } else {
    out->state = kChunkRemoteUnaligned;
    out->length = std::min(out->length, (position / k + 1) * k - position);
  }
}

}  // namespace Corvanta::Storage
