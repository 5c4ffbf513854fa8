// Byte ranges of chunks written in pieces, and the process-wide place where they wait while no
// partial file of their name is open.
#include "Storage/PartialChunkTracker.h"

#include <algorithm>
#include <mutex>

#include "Corvanta/Network/Storage.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {
namespace {
constexpr size_t kKeyLength = 1023;

struct Pending {
  std::mutex mutex;
  std::map<std::string, ChunkRangeMap> byName;  // guarded by mutex
};
Pending& ThePending() {
  static Pending* pending = new Pending;  // used until the last file is gone, at exit too
  return *pending;
}
}  // namespace

std::string PendingKey(const std::string& lockName) {
  std::string key = Internal::SlashPath(lockName.c_str());
  if (key.size() > kKeyLength) key.resize(kKeyLength);
  return key;
}

void ClearPendingChunkBytes() {
  Pending& pending = ThePending();
  std::lock_guard<std::mutex> hold(pending.mutex);
  pending.byName.clear();
}

PartialChunkTracker::PartialChunkTracker(uint32_t chunkSize, uint64_t chunkCount, uint32_t lastChunkSize,
                                         const std::string& lockName)
    : chunkSize_(chunkSize), chunkCount_(chunkCount), lastChunkSize_(lastChunkSize), key_(PendingKey(lockName)) {
  Pending& pending = ThePending();
  std::lock_guard<std::mutex> hold(pending.mutex);
  auto it = pending.byName.find(key_);
  if (it == pending.byName.end()) return;
  ranges_ = std::move(it->second);
  pending.byName.erase(it);
  // Ranges of another layout of the file are no ranges of this one.
  for (auto r = ranges_.begin(); r != ranges_.end();) {
    bool fits = r->first < chunkCount_ && !r->second.empty() && r->second.back().second <= ExpectedSize(r->first);
    r = fits ? std::next(r) : ranges_.erase(r);
  }
}

PartialChunkTracker::~PartialChunkTracker() {
  if (ranges_.empty()) return;
  Pending& pending = ThePending();
  std::lock_guard<std::mutex> hold(pending.mutex);
  pending.byName[key_] = std::move(ranges_);
}

uint32_t PartialChunkTracker::ExpectedSize(uint64_t chunk) const {
  return chunk + 1 == chunkCount_ && lastChunkSize_ ? lastChunkSize_ : chunkSize_;
}

bool PartialChunkTracker::AddBytes(uint64_t chunk, uint32_t first, uint32_t end) {
  const uint32_t expected = ExpectedSize(chunk);
  end = std::min(end, expected);
  if (chunk >= chunkCount_ || first >= end) return false;
  ChunkRanges& ranges = ranges_[chunk];
  ranges.emplace_back(first, end);
  std::sort(ranges.begin(), ranges.end());
  ChunkRanges merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  if (merged.size() == 1 && merged[0].first == 0 && merged[0].second >= expected) {
    ranges_.erase(chunk);
    return true;
  }
  ranges = std::move(merged);
  return false;
}

}  // namespace Corvanta::Storage
