// The byte ranges written into chunks of a partial file that are not whole yet. A chunk counts as
// present only when its ranges cover it: bytes written twice count once.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Corvanta::Storage {

// [first, end) inside a chunk, sorted and merged.
using ChunkRanges = std::vector<std::pair<uint32_t, uint32_t>>;
using ChunkRangeMap = std::map<uint64_t, ChunkRanges>;

class PartialChunkTracker {
 public:
  // Takes over the ranges waiting for the lock-file name (PendingChunkBytes).
  PartialChunkTracker(uint32_t chunkSize, uint64_t chunkCount, uint32_t lastChunkSize, const std::string& lockName);
  // Ranges still held wait under the name for the next tracker of that file.
  ~PartialChunkTracker();
  PartialChunkTracker(const PartialChunkTracker&) = delete;
  PartialChunkTracker& operator=(const PartialChunkTracker&) = delete;

  // Adds bytes [first, end) of the chunk; true when the chunk is now covered (its entry goes).
  bool AddBytes(uint64_t chunk, uint32_t first, uint32_t end);
  // Forgets what the chunk had (it was marked missing).
  void Forget(uint64_t chunk) { ranges_.erase(chunk); }
  uint32_t ExpectedSize(uint64_t chunk) const;

 private:
  uint32_t chunkSize_;
  uint64_t chunkCount_;
  uint32_t lastChunkSize_;  // D mod K; 0 when D is a multiple of K
  std::string key_;         // the normalised lock-file name
  ChunkRangeMap ranges_;
};

// The name as PendingChunkBytes keys it: '\' as '/', at most 1023 characters.
std::string PendingKey(const std::string& lockName);

}  // namespace Corvanta::Storage
