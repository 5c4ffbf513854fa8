/*
 * Converts hash and block entries to and from their stored records field by field, so that neither
 * struct padding nor the host's byte order reaches the stored form. Each load and store pair uses
 * the same offsets and must change together.
 */
#include "Format/TableEntries.h"

#include "Corvanta/ByteOrder.h"

namespace Corvanta::Varko {

using ByteOrder::LoadLe32;
using ByteOrder::StoreLe32;

void LoadHashEntries(const uint8_t* p, size_t count, HashEntry* out) {
  for (size_t i = 0; i < count; ++i, p += kTableEntrySize) {
    out[i].nameHash1 = LoadLe32(p);
    out[i].nameHash2 = LoadLe32(p + 4);
    // Bytes 09 04 give locale 0x0409.
    out[i].locale = static_cast<uint16_t>(p[8] | p[9] << 8);
    out[i].platform = p[10];
    out[i].reserved = p[11];
    out[i].blockIndex = LoadLe32(p + 12);
  }
}

void StoreHashEntries(const HashEntry* entries, size_t count, uint8_t* p) {
  for (size_t i = 0; i < count; ++i, p += kTableEntrySize) {
    StoreLe32(p, entries[i].nameHash1);
    StoreLe32(p + 4, entries[i].nameHash2);
    p[8] = static_cast<uint8_t>(entries[i].locale);
    p[9] = static_cast<uint8_t>(entries[i].locale >> 8);
    p[10] = entries[i].platform;
    p[11] = entries[i].reserved;
    StoreLe32(p + 12, entries[i].blockIndex);
  }
}

void LoadBlockEntries(const uint8_t* p, size_t count, BlockEntry* out) {
  for (size_t i = 0; i < count; ++i, p += kTableEntrySize) {
    // The values are assigned by position, so the members of BlockEntry must stay declared in the
    // order of offsets 0, 4, 8 and 12 that StoreBlockEntries writes.
    out[i] = {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
  }
}

void StoreBlockEntries(const BlockEntry* entries, size_t count, uint8_t* p) {
  for (size_t i = 0; i < count; ++i, p += kTableEntrySize) {
    StoreLe32(p, entries[i].positionLow);
    StoreLe32(p + 4, entries[i].storedSize);
    StoreLe32(p + 8, entries[i].fileSize);
    StoreLe32(p + 12, entries[i].flags);
  }
}

}  // namespace Corvanta::Varko
