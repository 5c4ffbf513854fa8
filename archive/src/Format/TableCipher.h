// The format's block cipher over 32-bit little-endian words: the stored hash and block tables, the
// data of stored HET and BET tables and enciphered file data. A tail of 1-3 bytes after the last
// whole word is left as it is. Both calls work in place and are pure functions of their input.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Varko {

// Our keys of the stored tables: the hash table and the HET data use the first, the block table
// and the BET data the second.
constexpr uint32_t kHashTableKey = 0x7E3A91C5;
constexpr uint32_t kBlockTableKey = 0x2B64D80F;

void EncipherBlock(void* data, size_t size, uint32_t key);
void DecipherBlock(void* data, size_t size, uint32_t key);

}  // namespace Corvanta::Varko
