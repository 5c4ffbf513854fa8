// The coder stages behind each method mask, in the order they run when compressing.
#pragma once
#include <Corvanta/Archive/SComp.h>

namespace System_SComp {

using StageCompress = void (*)(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);
using StageDecompress = bool (*)(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);

struct Stage {
  uint8_t mask;
  StageCompress compress;
  StageDecompress decompress;
};

struct StagePlan {
  int count;  // 0: unrecognised mask
  Stage stages[2];
};

// Compression order; a decoder runs the stages backwards.
StagePlan PlanFor(uint8_t mask);

// Allocation for intermediate results: on the stack up to this size, on the heap beyond it.
constexpr size_t kStackScratch = 16384;

class Scratch {
 public:
  explicit Scratch(size_t size);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  uint8_t* data() { return data_; }

 private:
  alignas(16) uint8_t stack_[kStackScratch];
  uint8_t* data_;
  bool heap_;
};

}  // namespace System_SComp
