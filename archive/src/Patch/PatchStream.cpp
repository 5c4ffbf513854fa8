// The bytes of a patch: those held in memory, and beyond them whatever the source can give.
#include <Corvanta/Memory.h>
#include <Corvanta/Archive/Patch.h>

#include <cstring>

namespace Corvanta::Patch {

// Serves reads from the bytes in memory first and from the source after them, with both addressed
// by offsets in the whole patch. Pointer answers only for bytes in memory, so callers that need
// pointers run LoadAll first. The null stream is one shared static object and must not be deleted.
IStream* GetNullStream() {
  static NullStream stream;
  return &stream;
}

PatchStream::~PatchStream() {
  if (ownsData) Memory::Free(const_cast<uint8_t*>(data));
}

const uint8_t* PatchStream::Pointer(uint64_t offset, size_t count) const {
  if (offset > available || count > available - offset) return nullptr;
  return data + offset;
}

bool PatchStream::Read(uint64_t offset, void* destination, size_t count) const {
  if (offset > total || count > total - offset) return false;
  auto* out = static_cast<uint8_t*>(destination);
  size_t held = 0;
  if (offset < available) {
    // With 100 of 150 bytes in memory, reading 20 at 90 takes 10 from each side.
    held = static_cast<size_t>(available - offset) < count ? static_cast<size_t>(available - offset) : count;
    std::memcpy(out, data + offset, held);
  }
  if (held == count) return true;
  return source && source->Read(offset + held, out + held, count - held);
}

bool PatchStream::LoadAll() {
  if (available >= total) return true;
  auto* all = static_cast<uint8_t*>(Memory::Alloc(total));
  if (!all) return false;
  if (available) std::memcpy(all, data, available);
  if (!source || !source->Read(available, all + available, total - available)) {
    Memory::Free(all);
    return false;
  }
  // The old buffer goes only after the load succeeds, so a failure leaves the stream unchanged.
  if (ownsData) Memory::Free(const_cast<uint8_t*>(data));
  data = all;
  available = total;
  ownsData = 1;
  return true;
}

}  // namespace Corvanta::Patch
