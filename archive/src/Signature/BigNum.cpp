// The representation of BigNum and its scratch stack.
#include "Signature/BigNum.h"

#include "Corvanta/Debug.h"

namespace Corvanta::Varko {

size_t BigNum::SignificantSize() const {
  size_t size = Size();
  while (size > 0 && Data()[size - 1] == 0) --size;
  return size;
}

// The words below the start index count towards the new length, so they stay; a value of 0 leaves
// exactly those.
void BigNum::Trim() { words.resize(start + SignificantSize()); }

void BigNum::SetValue(uint64_t value) {
  start = 0;
  // The value 5 is stored as {5, 0} and trimmed to {5}; 0 trims to no words.
  words.assign({uint32_t(value), uint32_t(value >> 32)});
  Trim();
}

BigNum& BigNumStack::Push() {
  CORVANTA_ASSERT_MESSAGE(pointer_ < kDepth, "BigNum scratch stack exhausted");
  BigNum& number = numbers_[pointer_++];
  number.words.clear();
  number.start = 0;
  return number;
}

void BigNumStack::PopTo(uint32_t depth) {
  if (depth < pointer_) pointer_ = depth;
}

}  // namespace Corvanta::Varko
