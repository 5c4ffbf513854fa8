/*
 * Loads a HET or BET image in one read, checks its signature and announced data size, then
 * deciphers what follows the extended header and copies or expands it for the caller. Both sizes
 * are held against the cap before the allocation that depends on them.
 */
#include <algorithm>
#include <new>

#include "Archive/Archive.h"
#include "Corvanta/ByteOrder.h"
#include "Format/ReadTables.h"
#include "Format/TableCipher.h"
#include "Format/TableCompression.h"

namespace Corvanta::Varko {

bool ReadExtendedTable(Archive* archive, const TableRange& range, uint32_t signature, uint32_t key,
                       const uint8_t expected[16], std::vector<uint8_t>* data, bool* compressed) {
  // The lower limit comes first because the unsigned subtraction would wrap for an image shorter
  // than its header.
  if (range.storedSize < kExtendedTableHeaderSize ||
      range.storedSize - kExtendedTableHeaderSize > kMaxExtendedTableData)
    return false;
  try {
    std::vector<uint8_t> stored(range.storedSize);
    if (!ReadTableSection(archive, stored.data(), range.position, static_cast<uint32_t>(stored.size()), expected))
      return false;
    if (ByteOrder::LoadLe32(stored.data()) != signature) return false;
    uint64_t dataSize = ByteOrder::LoadLe32(stored.data() + 8);
    uint8_t* body = stored.data() + kExtendedTableHeaderSize;
    size_t bodySize = stored.size() - kExtendedTableHeaderSize;
    if (dataSize > kMaxExtendedTableData) return false;
    DecipherBlock(body, bodySize, key);
    *compressed = dataSize != bodySize;
    data->resize(dataSize);
    // A 500-byte body with a data size of 500 is copied; with a data size of 2,000 it must expand
    // to exactly 2,000 bytes.
    if (!*compressed) {
      std::copy(body, body + bodySize, data->begin());
      return true;
    }
    return DecompressTable(body, bodySize, data->data(), data->size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace Corvanta::Varko
