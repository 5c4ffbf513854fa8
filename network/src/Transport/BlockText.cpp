// HexStringToMD5 and VerifyAndStripBlocks: a block header's digest, and a whole downloaded text
// of blocks checked and stripped in place.
#include <cstring>

#include "Corvanta/String.h"
#include "Transport/TransportInternal.h"

namespace Corvanta::Streaming::Transport {

void HexStringToMD5(uint8_t digest[16], const char* text) {
  if (!text) return;
  // A shorter text ends at its terminator: the missing characters count 0.
  size_t length = String::Length(text);
  auto at = [&](size_t i) { return i < length ? String::HexCharValue(text[i]) : 0; };
  for (size_t i = 0; i < 16; ++i) digest[i] = uint8_t(at(2 * i) * 16 + at(2 * i + 1));
}

namespace {
// The verified data moves to the front of the same text; it never overtakes the reading.
void MoveToFront(void* front, int64_t index, const uint8_t* bytes, size_t n) {
  std::memmove(static_cast<uint8_t*>(front) + index, bytes, n);
}
}  // namespace

bool VerifyAndStripBlocks(Text::String& data, int32_t blockSize) {
  if (data.empty() || blockSize <= 0) return false;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(data.MutableData());
  Internal::BlockVerifier verifier(blockSize, int64_t(data.size()), MoveToFront, bytes);
  return verifier.Feed(bytes, data.size()) && verifier.Complete();
}

}  // namespace Corvanta::Streaming::Transport
