// The block checker of the chunked layout, fed as the bytes arrive.
#include <algorithm>
#include <cstring>

#include "Transport/TransportInternal.h"

namespace Corvanta::Streaming::Transport::Internal {

// The stream alternates 32-character MD5 headers with up to blockSize data bytes. streamBytes
// counts both, so left_ tells how short the last block is.
BlockVerifier::BlockVerifier(int32_t blockSize, int64_t streamBytes, Output output, void* context)
    : blockSize_(blockSize), left_(streamBytes), output_(output), context_(context) {}

// Resets the header state so that the next byte starts a new header. A mismatch stays in failed_,
// which makes Feed refuse later input.
bool BlockVerifier::EndBlock() {
  uint8_t digest[16], expected[16];
  Crypto::Md5Final(&md5_, digest);
  HexStringToMD5(expected, header_);
  inHeader_ = true;
  headerFill_ = 0;
  failed_ = std::memcmp(digest, expected, 16) != 0;
  return !failed_;
}

bool BlockVerifier::Feed(const uint8_t* bytes, size_t n) {
  if (failed_) return false;
  fed_ = fed_ || n > 0;
  while (n > 0) {
    if (int64_t(n) > left_) n = size_t(left_);  // nothing beyond the stream's length is taken
    if (n == 0) break;
    if (inHeader_) {
      size_t take = std::min<size_t>(n, size_t(32 - headerFill_));
      std::memcpy(header_ + headerFill_, bytes, take);
      headerFill_ += int32_t(take);
      bytes += take;
      n -= take;
      left_ -= int64_t(take);
      if (headerFill_ < 32) continue;
      inHeader_ = false;
      // With blockSize 4 and a 70-byte stream, the second header leaves 2 bytes, so that block
      // ends after 2.
      blockLeft_ = std::min(blockSize_, left_);
      Crypto::Md5Init(&md5_);
      if (blockLeft_ == 0 && !EndBlock()) return false;
      continue;
    }
    size_t take = size_t(std::min<int64_t>(int64_t(n), blockLeft_));
    Crypto::Md5Update(&md5_, bytes, take);
    // Bytes go out before their digest is known, so the receiver may rely on them only after the
    // block has passed.
    output_(context_, dataIndex_, bytes, take);
    dataIndex_ += int64_t(take);
    blockLeft_ -= int64_t(take);
    bytes += take;
    n -= take;
    left_ -= int64_t(take);
    if (blockLeft_ == 0 && !EndBlock()) return false;
  }
  return true;
}

}  // namespace Corvanta::Streaming::Transport::Internal
