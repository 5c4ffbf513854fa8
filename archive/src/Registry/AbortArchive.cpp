// Abandoning an archive's changes, then closing it.
#include "Archive/Lifetime.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

void SFileAbortArchive(ArchiveHandle handle) {
  {
    ArchiveRef archive;
    if (!archive.AcquireLocked(handle)) return;
    AbandonArchiveChanges(archive.get());
    // With the hook cleared nothing is written back; a failed file close has reported itself.
    (void)archive.Release();
  }
  // The abort answers nothing; a stale handle or a failed close has pushed its record.
  (void)SFileCloseArchive(handle);
}
