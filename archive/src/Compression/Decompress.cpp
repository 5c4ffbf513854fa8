// Expands a block by its method byte; a block as large as its expected size is stored.
#include <Corvanta/Error.h>
#include <Corvanta/Archive/SComp.h>

#include <cstring>

#include "Stages.h"

namespace System_SComp {
namespace {

bool Overlap(const void* a, size_t aSize, const void* b, size_t bSize) {
  auto x = reinterpret_cast<uintptr_t>(a);
  auto y = reinterpret_cast<uintptr_t>(b);
  return x < y + bSize && y < x + aSize;
}

bool NoMemory() {
  return Corvanta::Error::Fail(Corvanta::Error::kArchiveNotEnoughMemory, Corvanta::Error::kCategoryArchive,
                               "System_SComp::Decompress - out of memory");
}

}  // namespace

bool Decompress(void* outBuffer, size_t* outSize, const void* inBuffer, size_t m) {
  auto* out = static_cast<uint8_t*>(outBuffer);
  auto* in = static_cast<const uint8_t*>(inBuffer);
  size_t expected = *outSize;
  if (m == 0 && expected == 0) return true;  // an empty block is stored and empty
  if (m - 1 >= expected) {
    // The third number is the method byte, the most useful hint for a damaged block.
    return Corvanta::Error::Fail(Corvanta::Error::kArchiveInvalidParameter, Corvanta::Error::kCategoryArchive,
                                 "%s - size error %llu %llu %u", "Decompress",
                                 static_cast<unsigned long long>(expected), static_cast<unsigned long long>(m),
                                 m ? unsigned{in[0]} : 0u);
  }
  if (m == expected) {
    if (out != in) std::memmove(out, in, m);
    return true;
  }

  uint8_t mask = in[0];
  StagePlan plan = PlanFor(mask);
  if (plan.count == 0) {
    return Corvanta::Error::Fail(mask, Corvanta::Error::kCategoryArchive,
                                 "System_SComp::Decompress - Unrecognized Compression Type");
  }
  const uint8_t* payload = in + 1;
  size_t payloadSize = m - 1;

  if (plan.count == 1) {
    size_t produced = expected;
    if (!Overlap(out, expected, in, m)) {
      if (!plan.stages[0].decompress(out, &produced, payload, payloadSize)) return false;
      *outSize = produced;
      return true;
    }
    Scratch scratch(expected);
    if (!scratch.data()) return NoMemory();
    if (!plan.stages[0].decompress(scratch.data(), &produced, payload, payloadSize)) return false;
    std::memcpy(out, scratch.data(), produced);
    *outSize = produced;
    return true;
  }

  // Two stages: the later compression stage is undone first, into scratch memory.
  Scratch scratch(expected);
  if (!scratch.data()) return NoMemory();
  size_t middle = expected;
  if (!plan.stages[1].decompress(scratch.data(), &middle, payload, payloadSize)) return false;
  size_t produced = expected;
  if (!plan.stages[0].decompress(out, &produced, scratch.data(), middle)) return false;
  *outSize = produced;
  return true;
}

}  // namespace System_SComp
