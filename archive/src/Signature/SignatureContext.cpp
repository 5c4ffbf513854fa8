#include "Signature/SignatureContext.h"

#include <cstring>

namespace Corvanta::Varko {

SignatureContext::SignatureContext(uint32_t modulusLength) : tail_(size_t(modulusLength) + 4) {
  Crypto::Sha1Init(&sha_);
}

void SignatureContext::Feed(const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const size_t size = tail_.size();
  if (count <= size - fill_) {
    std::memcpy(tail_.data() + fill_, p, count);
    fill_ += count;
    return;
  }
  // What no longer fits among the last `size` bytes is hashed: the oldest tail bytes first, then
  // the new bytes up to the last `size` of them.
  const size_t excess = fill_ + count - size;
  const size_t fromTail = excess < fill_ ? excess : fill_;
  Crypto::Sha1Update(&sha_, tail_.data(), fromTail);
  if (excess > fill_) {
    const size_t fromNew = excess - fill_;
    Crypto::Sha1Update(&sha_, p, fromNew);
    std::memcpy(tail_.data(), p + fromNew, size);
  } else {
    std::memmove(tail_.data(), tail_.data() + fromTail, fill_ - fromTail);
    std::memcpy(tail_.data() + fill_ - fromTail, p, count);
  }
  fill_ = size;
}

void SignatureContext::Digest(uint8_t digest[20]) const {
  Crypto::Sha1Context copy = sha_;
  Crypto::Sha1Final(&copy, digest);
}

}  // namespace Corvanta::Varko
