#include "Decoders/MNGStreamGuard.h"

#include <zlib.h>

#include <cstring>

namespace Corvanta::Frontend::Internal {
namespace {

constexpr uint8_t kMNGSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kTermRepeat = 3;
constexpr uint8_t kTermShowLast = 0;

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Write32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (24 - 8 * i));
}

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }
bool IsPicture(const uint8_t* type) { return Is(type, "IHDR") || Is(type, "JHDR") || Is(type, "BASI"); }

// One change: bytes at an offset of the copy, within the chunk that starts at `chunk`.
struct Change {
  size_t chunk;
  size_t at;
  std::vector<uint8_t> bytes;
};

struct OpenLoop {
  uint8_t level;
  size_t chunk;          // the LOOP chunk
  bool picture = false;  // a picture lies between it and its ENDL
};

}  // namespace

bool GuardMNGStream(const uint8_t* data, size_t size, std::vector<uint8_t>* guarded) {
  if (!data || size < 8 || std::memcmp(data, kMNGSignature, 8) != 0) return false;
  std::vector<Change> changes;
  std::vector<OpenLoop> loops;
  size_t term = 0;  // the TERM chunk that repeats; 0: none
  bool picture = false;
  for (size_t at = 8; size - at >= 12;) {
    const uint32_t length = Read32(data + at);
    if (length > size - at - 12) break;  // libmng fails the stream here too
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    if (IsPicture(type)) {
      picture = true;
      for (OpenLoop& loop : loops) loop.picture = true;
    } else if (Is(type, "TERM") && length >= 1 && body[0] == kTermRepeat) {
      term = at;
    } else if (Is(type, "FRAM") && length > 1) {
      // Mode, then a name ended by 0, then four change flags; a delay follows when the first
      // flag is set.
      const uint8_t* end = static_cast<const uint8_t*>(std::memchr(body + 1, 0, length - 1));
      const size_t flags = end ? size_t(end - body) + 1 : length;
      if (flags + 8 <= length && body[flags] != 0 && Read32(body + flags + 4) == 0)
        changes.push_back({at, at + 8 + flags + 4, {0, 0, 0, 1}});
    } else if (Is(type, "LOOP") && length >= 5) {
      loops.push_back({body[0], at});
    } else if (Is(type, "ENDL") && length >= 1) {
      // The innermost open loop of that level closes; loops inside it that never closed with it.
      for (size_t i = loops.size(); i-- > 0;) {
        if (loops[i].level != body[0]) continue;
        if (!loops[i].picture && Read32(data + loops[i].chunk + 9) > 1) changes.push_back({loops[i].chunk, loops[i].chunk + 9, {0, 0, 0, 1}});
        loops.resize(i);
        break;
      }
    } else if (Is(type, "MEND")) {
      break;
    }
    at += size_t(length) + 12;
  }
  // A LOOP without its ENDL repeats what follows it to the end.
  for (const OpenLoop& loop : loops)
    if (!loop.picture && Read32(data + loop.chunk + 9) > 1) changes.push_back({loop.chunk, loop.chunk + 9, {0, 0, 0, 1}});
  if (term && !picture) changes.push_back({term, term + 8, {kTermShowLast}});
  if (changes.empty()) return false;

  guarded->assign(data, data + size);
  for (const Change& change : changes) {
    std::memcpy(guarded->data() + change.at, change.bytes.data(), change.bytes.size());
    // The chunk's CRC covers its type and data.
    uint8_t* chunk = guarded->data() + change.chunk;
    const uint32_t length = Read32(chunk);
    Write32(chunk + 8 + length, uint32_t(crc32(0, chunk + 4, uInt(length) + 4)));
  }
  return true;
}

}  // namespace Corvanta::Frontend::Internal
