// The running state of one strong-signature check: a SHA-1 state over every byte fed except the
// last modulus length + 4, which stay behind in the tail. Once the signed message and then the
// signature block have been fed, the digest covers exactly the message and the tail holds exactly
// the block. A context is used by one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Corvanta/Crypto.h"

namespace Corvanta::Varko {

class SignatureContext {
 public:
  explicit SignatureContext(uint32_t modulusLength);

  void Feed(const void* bytes, size_t count);
  bool TailFull() const { return fill_ == tail_.size(); }
  const uint8_t* Tail() const { return tail_.data(); }
  size_t TailSize() const { return tail_.size(); }
  // The digest of the bytes hashed so far; the context can be fed on.
  void Digest(uint8_t digest[20]) const;

 private:
  std::vector<uint8_t> tail_;
  size_t fill_ = 0;
  Crypto::Sha1Context sha_;
};

}  // namespace Corvanta::Varko
