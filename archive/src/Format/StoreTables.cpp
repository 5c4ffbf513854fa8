/*
 * Builds the stored bytes of a table: compress when asked, then encipher, the reverse of the
 * readers, which decipher before they expand. An extended table is prepared in a separate body so
 * that its header stays out of the cipher.
 */
#include "Format/StoreTables.h"

#include "Corvanta/ByteOrder.h"
#include "Format/ArchiveHeader.h"
#include "Format/TableCipher.h"
#include "Format/TableCompression.h"

namespace Corvanta::Varko {
namespace {

bool Body(const uint8_t* plain, size_t size, bool compress, std::vector<uint8_t>* out) {
  if (compress) return CompressTable(plain, size, out);
  out->assign(plain, plain + size);
  return true;
}

}  // namespace

bool StoreClassicTable(const uint8_t* plain, size_t size, bool compress, uint32_t key, std::vector<uint8_t>* out) {
  if (!Body(plain, size, compress, out)) return false;
  EncipherBlock(out->data(), out->size(), key);
  return true;
}

bool StoreExtendedTable(uint32_t signature, const uint8_t* data, size_t size, bool compress, uint32_t key,
                        std::vector<uint8_t>* out) {
  // The header's size field has 32 bits and would cut off a larger value.
  if (size > UINT32_MAX) return false;
  std::vector<uint8_t> body;
  if (!Body(data, size, compress, &body)) return false;
  EncipherBlock(body.data(), body.size(), key);
  out->resize(kExtendedTableHeaderSize);
  ByteOrder::StoreLe32(out->data(), signature);
  ByteOrder::StoreLe32(out->data() + 4, 1);
  // This is the size before compression. A reader compares it with the stored body: 4,000 here
  // over 1,500 body bytes means compressed.
  ByteOrder::StoreLe32(out->data() + 8, static_cast<uint32_t>(size));
  out->insert(out->end(), body.begin(), body.end());
  return true;
}

}  // namespace Corvanta::Varko
