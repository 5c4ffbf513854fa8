/*
 * Finds a file's MD5 by hashing its lower-cased name and probing the table slot by slot until the
 * key, an empty slot or a full round ends the search.
 */
#include <cctype>
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Hash.h"
#include "Special/SpecialFiles.h"

namespace Corvanta::Varko {

bool LookupPatchMetadata(const std::vector<PatchMetadataSlot>& table, const char* name, uint8_t md5[16]) {
  if (table.empty() || !name) return false;
  char lower[260];
  size_t length = 0;
  for (; name[length] && length < 259; ++length)
    lower[length] = char(std::tolower(static_cast<unsigned char>(name[length])));
  lower[length] = 0;
  uint32_t primary = 2, secondary = 1;
  Hash::Jenkins(lower, length, &primary, &secondary);
  // The low six bits are set, so no key equals 0, the mark of an empty slot.
  const uint64_t key = uint64_t(secondary) << 32 | (primary | 63);
  // The mask reaches every slot only when the table size is a power of two.
  const size_t mask = table.size() - 1;
  for (size_t probe = 0, slot = key & mask; probe < table.size(); ++probe, slot = (slot + 1) & mask) {
    if (table[slot].key == 0) return false;
    if (table[slot].key == key) {
      std::memcpy(md5, table[slot].md5, 16);
      return true;
    }
  }
  return false;
}

}  // namespace Corvanta::Varko
