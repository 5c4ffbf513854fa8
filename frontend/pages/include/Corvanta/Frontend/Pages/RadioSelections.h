// The chosen option of each radio group: an open-addressing table of (group, option) whose group
// names compare ignoring ASCII case. Hashes are FNV-1a over the upper-cased name with the top bit
// set (0 marks an empty slot); the slot count is 0 or a power of two, and a lookup probes linearly
// from hash & (slots - 1). Before an insertion the table doubles (at least 8 slots) once it holds
// three quarters of its slots; a removal empties the slot, places the rest of its probe run again,
// and then halves the table (at least 8 slots) when it has more than 8 slots and holds at most
// three eighths of them. The slot order is what begin_install lists the options in. One thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanta::Frontend {

class RadioSelections {
 public:
  // The group's option; null when the group has none.
  const std::string* Find(const char* group) const;
  // Removes the group's entry, then inserts (group, option). Null texts read as "".
  void Set(const char* group, const char* option);
  // False when the group had no entry.
  bool Remove(const char* group);

  size_t Count() const { return count_; }
  size_t SlotCount() const { return slots_.size(); }
  // The entries (group as first set, option) in slot order.
  std::vector<std::pair<std::string, std::string>> InSlotOrder() const;

 private:
  struct Slot {
    uint32_t hash = 0;  // 0: empty
    std::string group;
    std::string option;
  };
  static uint32_t HashOf(const char* group);
  // The slot holding the group, or the empty slot where its probe ends; the table is not empty.
  size_t Probe(const char* group, uint32_t hash) const;
  void Place(Slot&& slot);
  void Resize(size_t slotCount);

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace Corvanta::Frontend
