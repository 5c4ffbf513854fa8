/*
 * Sorts a deprecated element's attributes into numbered slots and builds the attribute lists for
 * the operations that replace it.
 */
#include "FileListParser/DeprecatedElements.h"

#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

bool ReadDeprecatedSlots(const NameTable& table, const char* const* attributes, std::vector<std::string>& slots,
                         std::string* unknown) {
  for (; attributes && attributes[0]; attributes += 2) {
    uint32_t slot;
    // A number beyond the caller's slots counts as unknown, which keeps the write below in range.
    if (!table.Lookup(attributes[0], &slot) || slot >= slots.size()) {
      *unknown = attributes[0];
      return false;
    }
    slots[slot] = Symbols.Expand(attributes[1] ? attributes[1] : "");
  }
  return true;
}

void AttributeList::Add(const char* name, const std::string& value) {
  texts_.emplace_back(name);
  texts_.push_back(value);
}

void AttributeList::AddIfSet(const char* name, const std::string& value) {
  if (!value.empty()) Add(name, value);
}

// Pointers are collected only here, because a growing texts_ may move its strings and leave older
// pointers dangling.
const char* const* AttributeList::Get() {
  pointers_.clear();
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
  return pointers_.data();
}

}  // namespace Corvanta::Installer
