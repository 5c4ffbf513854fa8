// The three 32-bit name hashes of the classic hash table and the file key, over names whose
// letter case and '/' or '\' separators do not matter.
#pragma once
#include <cstdint>

namespace Corvanta::Varko {

enum NameHashType : uint32_t {
  kHashSlot = 0,     // the first slot of a name's probe
  kHashName1 = 1,    // HashEntry::nameHash1
  kHashName2 = 2,    // HashEntry::nameHash2
  kHashFileKey = 3,  // the cipher key of an enciphered file (of its last path component)
};

// Null hashes like the empty name.
uint32_t VRKHashString(const char* name, NameHashType type);

}  // namespace Corvanta::Varko
