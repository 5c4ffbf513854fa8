/*
 * One shared table of numbers by key, built on first use; an unknown key gives 0.
 */
#include "Corvanta/Installer/Repack/SizeHintTable.h"

namespace Corvanta::Installer {

SizeHintTable& SizeHintTable::Get() {
  static SizeHintTable table;
  return table;
}

uint64_t SizeHintTable::Lookup(uint32_t key) const {
  auto entry = entries_.find(key);
  return entry == entries_.end() ? 0 : entry->second;
}

}  // namespace Corvanta::Installer
