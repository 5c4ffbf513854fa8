/*
 * Reads one run of table bytes and compares its MD5 with the expected one, turning to the
 * table-repair hook on a mismatch.
 */
#include <cstring>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Crypto.h"
#include "Format/ReadTables.h"
#include "Tables/TableHooks.h"

namespace Corvanta::Varko {

bool ReadTableSection(Archive* archive, void* buffer, uint64_t position, uint32_t length, const uint8_t expected[16]) {
  static const uint8_t kNoDigest[16] = {};
  bool noDigest = std::memcmp(expected, kNoDigest, 16) == 0;
  if (length == 0 && noDigest) return false;
  uint32_t count = 0;
  // A failed or short read ends here; the hook is tried only for a full read with the wrong MD5.
  if (!System_Varko::IOHandleRead(archive->io, buffer, position, length, &count) || count != length) return false;
  if (archive->header.rawChunkSize == 0) return true;
  uint8_t digest[16];
  Crypto::Md5Digest(digest, buffer, length);
  if (std::memcmp(digest, expected, 16) == 0) return true;
  // The hook may be unset, and then the mismatch is final.
  auto repair = GetTableHooks().loadAndVerify;
  return repair && repair(archive->io, buffer, position, length, expected);
}

}  // namespace Corvanta::Varko
