// A write-back cache of four aligned 1 MiB units: arbitrary reads and writes become whole-unit
// transfers below (a unit that ends the file is transferred only up to its end).
//
// No byte is ever read stale: a read that goes to the device directly writes back the dirty units
// it covers first, a direct write drops the cached copies of the units it replaces, and cached
// bytes past the size are always zeros.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

constexpr uint64_t kEmpty = ~uint64_t(0);
constexpr int kSlots = 4;

struct UnitSlot {
  uint64_t position = kEmpty;
  uint8_t dirty = 0;
  uint8_t* buffer = nullptr;
};

struct AlignState {
  uint64_t start = 0;
  uint64_t size = 0;        // the file's size as seen through the cache
  uint64_t deviceSize = 0;  // the size reached by writes below the cache
  uint32_t unitSize = 0x100000;
  uint32_t bufferAlignment = 0x10000;
  uint8_t wholeRuns = 1;
  uint8_t directTail = 1;
  uint8_t noFlushBeforeDirectWrite = 1;
  UnitSlot slots[kSlots];  // most recently used first
  uint8_t* buffers = nullptr;

  ~AlignState() { std::free(buffers); }
};

// Where an operation of the layer was reached, for its requests to the layers beneath.
struct Context {
  IOLayer* self;
  uint32_t op;
  IOHandle* handle;
  AlignState* state;
};

Context ContextOf(IOLayer* self, IORequest* request) {
  return {self, request->op, request->handle, static_cast<AlignState*>(request->handle->alignState)};
}

bool Below(const Context& c, uint32_t op, uint64_t offset, void* buffer, uint32_t length, uint32_t* count) {
  IORequest request = MakeIORequest(op, c.handle);
  request.offset = offset;
  request.buffer = buffer;
  request.length = length;
  const bool ok = CallBeneath(c.self, c.op, &request);
  if (count) *count = ok ? request.length : 0;
  return ok;
}

bool MakeBuffers(AlignState* s) {
  if (s->buffers) return true;
  s->buffers = static_cast<uint8_t*>(std::aligned_alloc(s->bufferAlignment, size_t(s->unitSize) * kSlots));
  if (!s->buffers)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "IOAlignUnit - no memory for the unit cache");
  for (int i = 0; i < kSlots; ++i) s->slots[i] = UnitSlot{kEmpty, 0, s->buffers + size_t(i) * s->unitSize};
  return true;
}

void FreeBuffers(AlignState* s) {
  std::free(s->buffers);
  s->buffers = nullptr;
  for (UnitSlot& slot : s->slots) slot = UnitSlot{};
}

void MoveToFront(AlignState* s, int index) {
  std::rotate(s->slots, s->slots + index, s->slots + index + 1);
}

// Empties the slot and makes it the next to be reused.
void Drop(AlignState* s, int index) {
  s->slots[index].position = kEmpty;
  s->slots[index].dirty = 0;
  std::rotate(s->slots + index, s->slots + index + 1, s->slots + kSlots);
}

bool WriteBack(const Context& c, UnitSlot* slot) {
  AlignState* s = c.state;
  if (!slot->dirty) return true;
  if (slot->position >= s->size) {  // nothing of the unit is left in the file
    slot->dirty = 0;
    return true;
  }
  const uint64_t left = s->size - slot->position;
  const uint32_t length = s->directTail && left < s->unitSize ? uint32_t(left) : s->unitSize;
  if (!Below(c, kIOWrite, slot->position, slot->buffer, length, nullptr)) return false;  // stays dirty
  s->deviceSize = std::max(s->deviceSize, slot->position + length);
  slot->dirty = 0;
  return true;
}

// Writes back the dirty units that overlap [from, to), in file order; false when one failed.
bool WriteBackRange(const Context& c, uint64_t from, uint64_t to) {
  UnitSlot* order[kSlots];
  int count = 0;
  for (UnitSlot& slot : c.state->slots)
    if (slot.dirty && slot.position != kEmpty && slot.position < to && slot.position + c.state->unitSize > from)
      order[count++] = &slot;
  for (int i = 1; i < count; ++i)  // file order; four slots at most
    for (int j = i; j > 0 && order[j]->position < order[j - 1]->position; --j) std::swap(order[j], order[j - 1]);
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = WriteBack(c, order[i]) && ok;
  return ok;
}

bool WriteBackAll(const Context& c) { return WriteBackRange(c, 0, kEmpty); }

// The cached unit at the position, loaded (and written back to make room) when it is not there.
UnitSlot* GetUnit(const Context& c, uint64_t position, bool forWriting) {
  AlignState* s = c.state;
  if (!MakeBuffers(s)) return nullptr;
  int index = 0;
  while (index < kSlots && s->slots[index].position != position) ++index;
  if (index == kSlots) {
    index = kSlots - 1;
    UnitSlot* victim = &s->slots[index];
    if (!WriteBack(c, victim)) return nullptr;
    victim->position = kEmpty;
    uint32_t count = 0;
    if (position < s->size) {
      const uint64_t left = s->size - position;
      const uint32_t length = left < s->unitSize ? uint32_t(left) : s->unitSize;
      if (!Below(c, kIORead, position, victim->buffer, length, &count)) return nullptr;
    }
    std::memset(victim->buffer + count, 0, s->unitSize - count);  // past the size, or the device's end
    victim->position = position;
  }
  MoveToFront(s, index);
  if (forWriting) s->slots[0].dirty = 1;
  return &s->slots[0];
}

bool Open(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  IORequest size = MakeIORequest(kIOGetSize, handle);
  auto* state = new (std::nothrow) AlignState;
  if (!state || !CallBeneath(self, kIOOpen, &size)) {
    delete state;
    IORequest close = MakeIORequest(kIOClose, handle);
    (void)CallBeneath(self, kIOOpen, &close);  // the open fails; nothing was written
    return false;
  }
  state->size = state->deviceSize = size.offset;
  handle->alignState = state;
  return true;
}

bool Close(IOLayer* self, IORequest* request) {
  const Context c = ContextOf(self, request);
  const bool written = WriteBackAll(c);
  delete c.state;
  request->handle->alignState = nullptr;
  const bool closed = PassOn(self, request);
  return written && closed;
}

bool Read(IOLayer* self, IORequest* request) {
  const Context c = ContextOf(self, request);
  AlignState* s = c.state;
  const uint64_t offset = request->offset;
  if (offset < s->start || offset > s->size) {
    request->length = 0;
    return Corvanta::Error::Fail(Corvanta::Error::kRangeError, Corvanta::Error::kCategoryFile,
                                 "IOAlignUnit::Read - Range Error");
  }
  const uint64_t end = offset + std::min<uint64_t>(request->length, s->size - offset);
  auto* out = static_cast<uint8_t*>(request->buffer);
  uint64_t position = offset;
  uint32_t done = 0;

  const uint64_t inUnit = (position - s->start) % s->unitSize;
  if (inUnit && position < end) {
    const uint64_t unit = position - inUnit;
    const uint32_t count = uint32_t(std::min(end, unit + s->unitSize) - position);
    UnitSlot* slot = GetUnit(c, unit, false);
    if (!slot) return false;
    std::memcpy(out, slot->buffer + inUnit, count);
    position += count;
    done += count;
  }
  if (position < end) {
    // What ends at the size goes below in one request; otherwise the whole units do.
    const uint64_t direct = end == s->size ? end - position : (end - position) / s->unitSize * s->unitSize;
    if (direct) {
      uint32_t count = 0;
      if (!WriteBackRange(c, position, position + direct) ||
          !Below(c, kIORead, position, out + done, uint32_t(direct), &count))
        return false;
      // The device may end before the size: bytes between its end and the size that no
      // cached unit held (they were all written back just now) were never written, so are zeros.
      std::memset(out + done + count, 0, size_t(direct - count));
      done += uint32_t(direct);
      position += direct;
    }
    if (position < end) {
      UnitSlot* slot = GetUnit(c, position, false);
      if (!slot) return false;
      std::memcpy(out + done, slot->buffer, size_t(end - position));
      done += uint32_t(end - position);
    }
  }
  request->length = done;
  return true;
}

bool Write(IOLayer* self, IORequest* request) {
  const Context c = ContextOf(self, request);
  AlignState* s = c.state;
  const uint64_t offset = request->offset;
  if (offset < s->start || offset > ~uint64_t(0) - request->length) {
    request->length = 0;
    return Corvanta::Error::Fail(Corvanta::Error::kRangeError, Corvanta::Error::kCategoryFile,
                                 "IOAlignUnit::Write - Range Error");
  }
  const uint64_t end = offset + request->length;
  const auto* in = static_cast<const uint8_t*>(request->buffer);
  uint64_t position = offset;
  uint32_t done = 0;

  const uint64_t inUnit = (position - s->start) % s->unitSize;
  if (inUnit && position < end) {
    const uint64_t unit = position - inUnit;
    const uint32_t count = uint32_t(std::min(end, unit + s->unitSize) - position);
    UnitSlot* slot = GetUnit(c, unit, true);
    if (!slot) return false;
    std::memcpy(slot->buffer + inUnit, in, count);
    position += count;
    done += count;
    s->size = std::max(s->size, position);
  }
  const uint64_t run = (end - position) / s->unitSize * s->unitSize;
  if (run) {
    // The cached copies of the units written over are dropped, not written back first.
    for (int i = kSlots - 1; i >= 0; --i)
      if (s->slots[i].position != kEmpty && s->slots[i].position >= position &&
          s->slots[i].position + s->unitSize <= position + run)
        Drop(s, i);
    if (!Below(c, kIOWrite, position, const_cast<uint8_t*>(in + done), uint32_t(run), nullptr)) {
      request->length = done;
      return false;
    }
    position += run;
    done += uint32_t(run);
    s->size = std::max(s->size, position);
    s->deviceSize = std::max(s->deviceSize, position);
  }
  if (position < end) {
    UnitSlot* slot = GetUnit(c, position, true);
    if (!slot) {
      request->length = done;
      return false;
    }
    std::memcpy(slot->buffer, in + done, size_t(end - position));
    s->size = std::max(s->size, end);
  }
  return true;
}

bool Flush(IOLayer* self, IORequest* request) {
  const bool written = WriteBackAll(ContextOf(self, request));
  const bool flushed = PassOn(self, request);
  return written && flushed;
}

bool GetSize(IOLayer*, IORequest* request) {
  request->offset = static_cast<AlignState*>(request->handle->alignState)->size;
  return true;
}

bool SetSize(IOLayer* self, IORequest* request) {
  const Context c = ContextOf(self, request);
  AlignState* s = c.state;
  const uint64_t size = request->offset;
  if (!PassOn(self, request)) return false;
  if (s->buffers) {
    // The unit holding the new end keeps its bytes below it; units past it are no longer the file's.
    for (int i = kSlots - 1; i >= 0; --i) {
      UnitSlot& slot = s->slots[i];
      if (slot.position == kEmpty) continue;
      if (slot.position >= size)
        Drop(s, i);
      else if (slot.position + s->unitSize > size)
        std::memset(slot.buffer + (size - slot.position), 0, size_t(slot.position + s->unitSize - size));
    }
  }
  s->size = size;
  s->deviceSize = size;
  return true;
}

// Forgets what was not written: the file is again what the device holds.
bool DiscardBuffers(IOLayer* self, IORequest* request) {
  auto* s = static_cast<AlignState*>(request->handle->alignState);
  FreeBuffers(s);
  s->size = s->deviceSize;
  return PassOn(self, request);
}

constexpr IOLayer kIOAlignUnit = {
    kLayerAlignUnit, nullptr, {Open, Close, Read, Write, Flush, GetSize, SetSize, nullptr, nullptr, DiscardBuffers, nullptr},
    {}};

}  // namespace

const IOLayer* IOAlignUnitTable() { return &kIOAlignUnit; }

}  // namespace System_Varko
