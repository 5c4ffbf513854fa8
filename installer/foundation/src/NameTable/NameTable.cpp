/*
 * Builds a table from names to 32-bit values and looks names up in it. Both list constructors stop
 * at a null name and fill the table through Add, which keeps the first value of a repeated name:
 * after {"a", 1} and {"a", 2}, looking up "a" gives 1.
 */
#include "Corvanta/Installer/Foundation/NameTable.h"

namespace Corvanta::Installer {

NameTable::NameTable() : entries_(8) {}

NameTable::NameTable(std::initializer_list<Entry> entries) : NameTable() {
  for (const Entry& entry : entries) {
    if (!entry.name) break;
    Add(entry.name, entry.value);
  }
}

NameTable::NameTable(const Entry* entries) : NameTable() {
  for (; entries && entries->name; ++entries) Add(entries->name, entries->value);
}

void NameTable::Add(const char* name, uint32_t value) {
  if (!name) return;
  if (entries_.count(Util::RefString::Borrow(name))) return;
  entries_.emplace(Util::RefString(name), value);
}

bool NameTable::Lookup(const char* name, uint32_t* value) const {
  if (!name) return false;
  auto found = entries_.find(Util::RefString::Borrow(name));
  if (found == entries_.end()) return false;
  // A null value pointer makes this a plain test for presence.
  if (value) *value = found->second;
  return true;
}

}  // namespace Corvanta::Installer
