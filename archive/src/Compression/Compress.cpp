// Tries every step of a compression list and keeps the smallest result behind its method byte.
#include <Corvanta/Error.h>
#include <Corvanta/Archive/SComp.h>

#include <cstring>
#include <utility>

#include "Stages.h"

namespace System_SComp {
namespace {

// A two-stage mask such as kMaskSparseZlib does not match, so its result still asks for a
// checksum, as a stored block does.
bool IsLibraryOnly(uint8_t mask) { return mask == kMaskZlib || mask == kMaskBzip2 || mask == kMaskLzma; }

}  // namespace

bool Compress(void* outBuffer, size_t* outSize, uint8_t* checksumWanted, const void* inBuffer, size_t n,
              size_t stepCount, const Step* steps) {
  auto* out = static_cast<uint8_t*>(outBuffer);
  auto* in = static_cast<const uint8_t*>(inBuffer);
  if (*outSize < n) {
    return Corvanta::Error::Fail(Corvanta::Error::kArchiveInvalidParameter, Corvanta::Error::kCategoryArchive,
                                 "System_SComp::Compress - output buffer too small %llu %llu",
                                 static_cast<unsigned long long>(*outSize), static_cast<unsigned long long>(n));
  }

  const uint8_t* best = in;
  size_t bestSize = n;
  uint8_t bestMask = 0;
  // Two result slots of n bytes (mask byte + at most n - 1 bytes) and one for a first stage's
  // output, so that no stage writes over its input, the best result or the caller's input.
  bool anyWork = stepCount > 0 && n >= 2;
  if (anyWork && n > SIZE_MAX / 3) {
    return Corvanta::Error::Fail(Corvanta::Error::kArchiveNotEnoughMemory, Corvanta::Error::kCategoryArchive,
                                 "System_SComp::Compress - block too large");
  }
  Scratch scratch(anyWork ? 3 * n : 0);
  if (anyWork && !scratch.data()) {
    return Corvanta::Error::Fail(Corvanta::Error::kArchiveNotEnoughMemory, Corvanta::Error::kCategoryArchive,
                                 "System_SComp::Compress - out of memory");
  }
  uint8_t* candidate = scratch.data();
  uint8_t* spare = anyWork ? scratch.data() + n : nullptr;
  uint8_t* middle = anyWork ? scratch.data() + 2 * n : nullptr;

  // Masks are checked even when there is no work, so one unknown mask fails the whole call,
  // whatever earlier steps gained; out is not written before the loop ends.
  for (size_t i = 0; i < stepCount; ++i) {
    StagePlan plan = PlanFor(steps[i].mask);
    if (plan.count == 0) {
      return Corvanta::Error::Fail(steps[i].mask, Corvanta::Error::kCategoryArchive,
                                   "System_SComp::Compress - Unrecognized Compression Type");
    }
    if (!anyWork) continue;  // nothing below two bytes can shrink
    const uint8_t* stageIn = in;
    size_t stageSize = n;
    bool rejected = false;
    for (int s = 0; s < plan.count && !rejected; ++s) {
      if (stageSize < 2) {
        rejected = true;
        break;
      }
      // The last stage leaves candidate[0] free for the method byte; the first of two stages
      // writes to middle, which the second then reads.
      uint8_t* target = s == plan.count - 1 ? candidate + 1 : middle;
      size_t capacity = stageSize - 1;
      // A stage that fails leaves produced at capacity or above, so failure and too little gain
      // are rejected alike. With n = 100 the capacity is 99: 98 bytes pass and make 99 with the
      // method byte, 99 do not.
      size_t produced = capacity;
      plan.stages[s].compress(target, &produced, stageIn, stageSize, steps[i].level);
      rejected = produced >= capacity;
      stageIn = target;
      stageSize = produced;
    }
    // stageSize lacks the method byte, so on a tie the later step wins: against a best of 80, a
    // payload of 79 also totals 80 and replaces it.
    if (rejected || stageSize >= bestSize) continue;
    candidate[0] = steps[i].mask;
    bestSize = stageSize + 1;
    bestMask = steps[i].mask;
    best = candidate;
    // The slots trade places, so the next attempt overwrites the loser and not the best result.
    candidate = spare;
    spare = const_cast<uint8_t*>(best);
  }

  if (bestMask == 0) {
    if (out != in && n) std::memmove(out, in, n);
    *outSize = n;
    *checksumWanted = 1;
    return true;
  }
  std::memcpy(out, best, bestSize);
  *outSize = bestSize;
  *checksumWanted = IsLibraryOnly(bestMask) ? 0 : 1;
  return true;
}

}  // namespace System_SComp
