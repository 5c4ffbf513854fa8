// The stored form of the tables, as the write-back writes them and as tests build archives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

// A classic table (hash or block): compressed with one zlib step when asked and smaller, then
// enciphered with the table's key.
[[nodiscard]] bool StoreClassicTable(const uint8_t* plain, size_t size, bool compress, uint32_t key,
                                     std::vector<uint8_t>* out);
// A HET or BET image: the extended header {signature, 1, data size} in the clear, then the data,
// compressed when asked and smaller, then enciphered with the table's key.
[[nodiscard]] bool StoreExtendedTable(uint32_t signature, const uint8_t* data, size_t size, bool compress,
                                      uint32_t key, std::vector<uint8_t>* out);

}  // namespace Corvanta::Varko
