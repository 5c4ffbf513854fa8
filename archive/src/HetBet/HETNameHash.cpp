/*
 * Measures how many bits a value needs and hashes file names so that spellings differing only in
 * ASCII case or slash direction agree.
 */
#include <bit>

#include "Corvanta/Hash.h"
#include "HetBet/HetBet.h"

namespace Corvanta::Varko {

// For example, 255 needs 8 bits and 256 needs 9.
uint32_t BitLength64(uint64_t value) { return static_cast<uint32_t>(std::bit_width(value)); }

uint64_t HETNameHash(const char* name) {
  constexpr size_t kMaxHashed = 258;
  char copy[kMaxHashed];
  size_t length = 0;
  for (; name && length < kMaxHashed && name[length]; ++length) {
    char c = name[length];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
    copy[length] = c;
  }
  uint32_t primary = 2;
  uint32_t secondary = 1;
  Hash::Jenkins(copy, length, &primary, &secondary);
  return uint64_t{secondary} << 32 | primary;
}

}  // namespace Corvanta::Varko
