// What the handlers of the deprecated <copy>, <extract> and <move> elements share: their attribute
// slots and the attribute lists they hand to the operations they stand for.
#pragma once
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/NameTable.h"

namespace Corvanta::Installer {

// The element's attributes, each expanded through Symbols, in slots by the table's numbers. A
// later attribute of the same slot replaces the earlier value. False (with *unknown the name)
// at the first name the table lacks.
[[nodiscard]] bool ReadDeprecatedSlots(const NameTable& table, const char* const* attributes,
                                       std::vector<std::string>& slots, std::string* unknown);

// An attribute list in the form the factories take: name, value, ..., null. It owns its texts.
class AttributeList {
 public:
  void Add(const char* name, const std::string& value);
  // Only when the value is not empty.
  void AddIfSet(const char* name, const std::string& value);
  // Valid until the next Add.
  const char* const* Get();

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

}  // namespace Corvanta::Installer
