// A read of a streamed file: piece by piece, present chunks from the partial file, missing ones
// downloaded and stored.
#include <cinttypes>

#include "Corvanta/Error.h"
#include "Corvanta/Network/Streaming.h"

namespace Corvanta::Streaming {
namespace {
bool PieceFailed(const char* format, const Storage::ChunkRange& piece) {
  return Error::Fail(Error::kArchiveIoFailed, Error::kCategoryArchive, format, "FetchData",
                     static_cast<long long>(piece.offset), static_cast<long long>(piece.length));
}
}  // namespace

bool FetchData(Storage::TrackedFile* file, uint64_t offset, uint64_t* count, void* buffer) {
  if (!file || !buffer || !count) return false;
  const uint64_t size = file->Size();
  if (offset >= size) return false;
  if (*count > size - offset) *count = size - offset;
  Storage::PartialFileBase* store = file->Store();
  if (!store) {
    Storage::HttpSource* http = file->Http();
    return http && http->Fetch(buffer, offset, *count);
  }
  if (*count == 0) return true;
  // Every byte present (a warm read): one piece, no plan. A read that fails goes the planned way,
  // which plans again when a repair has marked its chunks missing meanwhile.
  if (store->IsRangeLocal(offset, *count) && store->Fetch(buffer, offset, *count)) return true;

  uint8_t* out = static_cast<uint8_t*>(buffer);
  Storage::FetchPlan plan;  // start all ones, length 0: passed at once
  uint64_t position = offset, wanted = *count, delivered = 0;
  // A repair on another thread may mark a planned piece missing meanwhile: it is planned again.
  int32_t replans = 0;
  for (;;) {
    if (int64_t(position) >= int64_t(plan.start + plan.length)) (void)Storage::PlanFetch(file, position, wanted, &plan);
    Storage::ChunkRange piece;
    piece.chunkSize = file->ChunkSize();
    Storage::ClassifyChunkRange(&piece, position, wanted, plan);
    if (piece.length == 0) piece.state = Storage::kChunkNone;
    bool ok;
    switch (piece.state) {
      case Storage::kChunkLocal:
        ok = store->Fetch(out + delivered, piece.offset, piece.length);
        if (!ok && replans < 3 && !store->IsRangeLocal(piece.offset, piece.length)) {
          ++replans;
          plan = Storage::FetchPlan{};
          continue;
        }
        ok = ok || PieceFailed("%s - fail to fetch local data: offset %lld amount %lld", piece);
        break;
      case Storage::kChunkRemoteAligned:
        ok = Storage::FetchRemoteAligned(file, out + delivered, piece.offset, piece.length) ||
             PieceFailed("%s - fail to fetch remote aligned data: offset %lld amount %lld", piece);
        break;
      case Storage::kChunkRemoteUnaligned:
        ok = Storage::FetchRemoteUnaligned(file, out + delivered, piece.offset, piece.length) ||
             PieceFailed("%s - fail to fetch remote unaligned data: offset %lld amount %lld", piece);
        break;
      default:
        return Error::Fail(Error::kArchiveIoFailed, Error::kCategoryArchive, "%s - invalid chunk state", "FetchData");
    }
    if (!ok) return false;
    position += piece.length;
    delivered += piece.length;
    wanted -= piece.length;
    if (wanted == 0) return true;
  }
}

}  // namespace Corvanta::Streaming
