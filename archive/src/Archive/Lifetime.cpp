#include "Archive/Lifetime.h"

#include <string>

#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "HetBet/HetBet.h"
#include "IO/IOStack.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko {

void AbandonArchiveChanges(Archive* archive) {
  const bool changed = archive->writeBack != nullptr;
  archive->writeBack = nullptr;
  if (!archive->io || !archive->io->io) return;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIODiscardBuffers, archive->io->io);
  // Only caching layers hold unwritten data; a stack without one has nothing to drop and says no.
  (void)System_Varko::SendIORequest(archive->io->io, &request);
  // The first change cleared the header's signature and may have written over the old tables:
  // the backup taken before it puts both back. A failed restore keeps the backup for the next open.
  if (changed && !WriteCache::Restore(archive->io, true))
    PrintStderr("SFileAbortArchive - the archive's old state could not be restored: %s\n", archive->path.c_str());
}

bool DestroyArchive(Archive* archive) {
  if (!archive) return true;
  archive->het.reset();
  archive->bet.reset();
  const bool changed = archive->writeBack != nullptr;
  const std::string fileName = changed ? SFileGetFileName(archive->io) : "";
  bool closed = System_Varko::ReleaseIOHandle(&archive->io);
  // A write-back that failed, or a file that did not close, may have left the archive half
  // written: the backup stays for the next open by path to put the old archive back.
  if (changed && closed && !archive->writeBackFailed && !fileName.empty()) WriteCache::Delete(fileName.c_str());
  delete archive;
  return closed;
}

}  // namespace Corvanta::Varko
