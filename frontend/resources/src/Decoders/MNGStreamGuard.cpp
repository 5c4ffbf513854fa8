#include "Decoders/MNGStreamGuard.h"

#include <zlib.h>

#include <cstring>

namespace Corvanta::Frontend::Internal {
namespace {

constexpr uint8_t kMNGSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kTermRepeat = 3;
constexpr uint8_t kTermShowLast = 0;
constexpr uint32_t kPassesWithoutEnd = 0x7FFFFFFF;
constexpr uint64_t kMaxRepeatDelayMs = 3600 * 1000;

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Write32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (24 - 8 * i));
}

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }
// The header of a picture within the stream: PNG, JNG or BASI.
bool IsPicture(const uint8_t* type, uint32_t length) {
  return (Is(type, "IHDR") || Is(type, "JHDR") || Is(type, "BASI")) && length >= 8;
}

// One change of four bytes or fewer at an offset of the copy, within the chunk at `chunk`.
struct Change {
  size_t chunk;
  size_t at;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes32(uint32_t value) {
  return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

struct OpenLoop {
  uint8_t level;
  size_t chunk;          // the LOOP chunk
  bool picture = false;  // a picture lies between it and its ENDL
};

}  // namespace

MNGGuard GuardMNGStream(const uint8_t* data, size_t size, std::vector<uint8_t>* guarded, MNGRepeat* repeat) {
  *repeat = {};
  if (!data || size < 8 || std::memcmp(data, kMNGSignature, 8) != 0) return MNGGuard::kUnchanged;
  // libmng waits delay x 1000 / ticks-per-second whole milliseconds.
  uint32_t ticks = 1000;
  uint32_t frameWidth = UINT32_MAX, frameHeight = UINT32_MAX;
  if (size >= 28 && Is(data + 12, "MHDR")) {
    frameWidth = Read32(data + 16);
    frameHeight = Read32(data + 20);
    if (Read32(data + 24) != 0) ticks = Read32(data + 24);
  }
  const uint32_t shortest = ticks > 1000 ? ticks / 1000 + (ticks % 1000 != 0) : 1;

  std::vector<Change> changes;
  std::vector<Change> delays;  // needed only in a stream with a LOOP
  std::vector<OpenLoop> loops;
  bool looped = false;
  auto runOnce = [&](const OpenLoop& loop) {
    if (!loop.picture && Read32(data + loop.chunk + 9) > 1) changes.push_back({loop.chunk, loop.chunk + 9, Bytes32(1)});
  };
  for (size_t at = 8; size - at >= 12;) {
    const uint32_t length = Read32(data + at);
    if (length > size - at - 12) break;  // libmng fails the stream here too
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    if (IsPicture(type, length)) {
      // libmng sizes its buffers by the header before it finds anything wrong, and an empty
      // picture is no picture (it does not always free what it took for one).
      const uint32_t width = Read32(body), height = Read32(body + 4);
      if (width == 0 || height == 0 || width > frameWidth || height > frameHeight) return MNGGuard::kRefused;
      for (OpenLoop& loop : loops) loop.picture = true;
    } else if (Is(type, "TERM") && length >= 1 && body[0] != kTermShowLast) {
      // libmng goes back to the start for "repeat" and for "show the first frame" alike, and
      // does not return while nothing in between waits: it shows the last frame, and a repetition
      // is run by the player.
      if (body[0] == kTermRepeat && !repeat->repeats) {
        repeat->repeats = true;
        repeat->passes = length >= 10 && Read32(body + 6) < kPassesWithoutEnd ? Read32(body + 6) : 0;
        const uint64_t delay = length >= 6 ? uint64_t(Read32(body + 2)) * 1000 / ticks : 0;
        repeat->delayMs = delay < kMaxRepeatDelayMs ? delay : kMaxRepeatDelayMs;
      }
      changes.push_back({at, at + 8, {kTermShowLast}});
    } else if (Is(type, "FRAM") && length > 1) {
      // Mode, then a name ended by 0, then four change flags; a delay follows when the first
      // flag is set.
      const uint8_t* end = static_cast<const uint8_t*>(std::memchr(body + 1, 0, length - 1));
      const size_t flags = end ? size_t(end - body) + 1 : length;
      if (flags + 8 <= length && body[flags] != 0 && Read32(body + flags + 4) < shortest)
        delays.push_back({at, at + 8 + flags + 4, Bytes32(shortest)});
    } else if (Is(type, "LOOP") && length >= 5) {
      loops.push_back({body[0], at});
      looped = true;
    } else if (Is(type, "ENDL") && length >= 1) {
      // The innermost open loop of that level closes, and the loops opened inside it with it.
      for (size_t i = loops.size(); i-- > 0;) {
        if (loops[i].level != body[0]) continue;
        for (size_t j = i; j < loops.size(); ++j) runOnce(loops[j]);
        loops.resize(i);
        break;
      }
    } else if (Is(type, "MEND")) {
      break;
    }
    at += size_t(length) + 12;
  }
  // A LOOP without its ENDL repeats what follows it to the end.
  for (const OpenLoop& loop : loops) runOnce(loop);
  if (looped) changes.insert(changes.end(), delays.begin(), delays.end());
  if (changes.empty()) return MNGGuard::kUnchanged;

  guarded->assign(data, data + size);
  for (const Change& change : changes) {
    std::memcpy(guarded->data() + change.at, change.bytes.data(), change.bytes.size());
    // The chunk's CRC covers its type and data.
    uint8_t* chunk = guarded->data() + change.chunk;
    const uint32_t length = Read32(chunk);
    Write32(chunk + 8 + length, uint32_t(crc32(0, chunk + 4, uInt(length) + 4)));
  }
  return MNGGuard::kChanged;
}

}  // namespace Corvanta::Frontend::Internal
