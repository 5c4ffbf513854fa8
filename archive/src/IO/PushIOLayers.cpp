// Building a stack: pushing layer tables onto a head so that every slot's chain holds the
// implementations from the outermost down, each reached through the descriptor above the next.
#include <new>

#include "IO/IOStack.h"
#include "RawMD5/RawMD5.h"

namespace System_Varko {

bool PushIOLayer(IOLayer* head, const IOLayer* table) {
  IOLayer* below = new (std::nothrow) IOLayer(*head);
  if (!below) return false;
  uint8_t level = 0;
  for (const IOLayer* d = below; d; d = d->next) ++level;

  *head = *table;
  head->next = below;
  head->type = table->type | below->type;
  for (uint32_t slot = 0; slot < kIOSlotCount; ++slot) {
    if (head->slots[slot]) {
      head->levels[slot] = level;
      continue;
    }
    // The layer does not implement this slot: move the slot's chain up by one descriptor.
    IOLayer* d = head;
    for (; d->next; d = d->next) {
      d->slots[slot] = d->next->slots[slot];
      d->levels[slot] = d->next->levels[slot];
    }
    d->slots[slot] = nullptr;
    d->levels[slot] = 0;
  }
  return true;
}

bool PushIOLayers(IOLayer* head, uint32_t flags) {
  const IOLayer* order[16];
  int count = 0;
  if (flags & kLayerArchivedFile)
    order[count++] = IOLayerTable(kLayerArchivedFile);
  else if (flags & kLayerMemory)
    order[count++] = IOLayerTable(kLayerMemory);
  else if (flags & kLayerDisk)
    order[count++] = IOLayerTable(kLayerDisk);
  if (!(flags & kLayerNoOffset)) order[count++] = OffsetLayerTable();
  for (uint32_t kind : {kLayerDelta, kLayerVerify, kLayerEmpty, kLayerSalsa20})
    if (flags & kind) order[count++] = IOLayerTable(kind);
  if (flags & kLayerBlockChecksum) {
    order[count++] = IOLayerTable(kLayerBlockChecksum);
    order[count++] = IOLayerTable(kLayerAlignUnit);  // the cache only ever sits on block checksums
  }
  for (uint32_t kind : {kLayerMetadata, kLayerRawMd5, kLayerLock})
    if (flags & kind) order[count++] = IOLayerTable(kind);

  for (int i = 0; i < count; ++i)
    if (order[i] && !PushIOLayer(head, order[i])) return false;
  return true;
}

void FreeIOLayerChain(IOLayer* head) {
  for (IOLayer* d = head->next; d;) {
    IOLayer* next = d->next;
    delete d;
    d = next;
  }
  head->next = nullptr;
}

const IOLayer* IOLayerTable(uint32_t kind) {
  switch (kind) {
    case kLayerDisk: return DiskLayerTable();
    case kLayerArchivedFile: return VarkoReadLayerTable();
    case kLayerMemory: return MemoryLayerTable();
    case kLayerVerify: return VerifyLayerTable();
    case kLayerLock: return LockLayerTable();
    case kLayerSalsa20: return Salsa20LayerTable();
    case kLayerEmpty: return EmptyLayerTable();
    case kLayerAlignUnit: return IOAlignUnitTable();
    case kLayerBlockChecksum: return BlockChecksumLayerTable();
    case kLayerMetadata: return MetadataLayerTable();
    case kLayerDelta: return DeltaLayerTable();
    case kLayerRawMd5: return RawMD5LayerTable();
    default: return nullptr;
  }
}

}  // namespace System_Varko
