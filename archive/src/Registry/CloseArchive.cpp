// Closing an archive: its handle stops counting as open and the open's own reference goes.
#include "Archive/Errors.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

bool SFileCloseArchive(ArchiveHandle handle) {
  Archive* archive = GetArchivePtr(handle, true);
  if (!archive) return false;
  ArchiveSlot& slot = GetRegistry()->slots[HandleSlot(handle)];
  int32_t closeWord = slot.closeWord.load(std::memory_order_acquire);
  do {
    if (closeWord < 0) {
      // Closed before while others still hold it: only the reference just taken goes back.
      FailThread(SFILE_ERROR_INVALID_HANDLE, "SFileCloseArchive - Stale Archive Handle - %s", archive->path.c_str());
      return ReleaseArchivePtr(archive);
    }
  } while (!slot.closeWord.compare_exchange_weak(closeWord, kArchiveClosed, std::memory_order_acq_rel,
                                                 std::memory_order_acquire));
  // Lookups by name pass over an archive that is no longer open.
  archive->openCount.fetch_sub(1, std::memory_order_acq_rel);
  bool mine = ReleaseArchivePtr(archive);
  // The open's reference: normally the last one, which writes the archive back and frees it.
  bool open = ReleaseArchivePtr(archive);
  return mine && open;
}
