/*
 * Remembers one option per radio group in an open-addressed hash table, with group names compared
 * without regard to case. Set removes the group's old entry and places a new one; Find and Remove
 * reach an entry through Probe, which walks from the hash's slot to the match or the first free
 * slot. A null name or option counts as empty text.
 */
#include "Corvanta/Frontend/Pages/RadioSelections.h"

#include <algorithm>

#include "Corvanta/Hash.h"
#include "Corvanta/String.h"

namespace Corvanta::Frontend {
namespace {
// Set in the hash of a stored entry, so that 0 can mark a free slot.
constexpr uint32_t kUsed = 0x80000000u;
constexpr size_t kMinSlots = 8;

const char* Text(const char* text) { return text ? text : ""; }
}  // namespace

uint32_t RadioSelections::HashOf(const char* group) { return Hash::Fnv1a32Upper(group) | kUsed; }

// Needs a power-of-two table with at least one free slot, or the walk might not end.
size_t RadioSelections::Probe(const char* group, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].hash != 0) {
    if (slots_[i].hash == hash && String::EqualNoCase(slots_[i].group.c_str(), group)) return i;
    i = (i + 1) & mask;
  }
  return i;
}

const std::string* RadioSelections::Find(const char* group) const {
  if (slots_.empty()) return nullptr;
  group = Text(group);
  const Slot& slot = slots_[Probe(group, HashOf(group))];
  return slot.hash != 0 ? &slot.option : nullptr;
}

void RadioSelections::Place(Slot&& slot) {
  const size_t mask = slots_.size() - 1;
  size_t i = slot.hash & mask;
  while (slots_[i].hash != 0) i = (i + 1) & mask;
  slots_[i] = std::move(slot);
}

void RadioSelections::Resize(size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  // In the old slot order, as the table always rehashes.
  for (Slot& slot : old)
    if (slot.hash != 0) Place(std::move(slot));
}

void RadioSelections::Set(const char* group, const char* option) {
  group = Text(group);
  (void)Remove(group);  // false: the group had no entry
  // With 8 slots the seventh entry doubles the table, as 6 reaches 8 * 3 / 4.
  if (count_ >= slots_.size() * 3 / 4) Resize(std::max(slots_.size() * 2, kMinSlots));
  Place(Slot{HashOf(group), group, Text(option)});
  ++count_;
}

bool RadioSelections::Remove(const char* group) {
  if (slots_.empty()) return false;
  group = Text(group);
  const size_t mask = slots_.size() - 1;
  size_t i = Probe(group, HashOf(group));
  if (slots_[i].hash == 0) return false;
  slots_[i] = Slot{};
  --count_;
  // Every later entry of the probe run is placed again, so that no lookup stops at the hole.
  for (size_t j = (i + 1) & mask; slots_[j].hash != 0; j = (j + 1) & mask) {
    Slot moved = std::move(slots_[j]);
    // Emptied first, so that the entry may land in its own slot again.
    slots_[j] = Slot{};
    Place(std::move(moved));
  }
  // 16 slots shrink to 8 at 6 entries.
  if (slots_.size() > kMinSlots && count_ <= slots_.size() * 3 / 8) Resize(std::max(slots_.size() / 2, kMinSlots));
  return true;
}

std::vector<std::pair<std::string, std::string>> RadioSelections::InSlotOrder() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Slot& slot : slots_)
    if (slot.hash != 0) entries.emplace_back(slot.group, slot.option);
  return entries;
}

}  // namespace Corvanta::Frontend
