#include "Archive/Lifetime.h"

#include "Corvanta/VarkoIO.h"
#include "HetBet/HetBet.h"
#include "IO/IOStack.h"

namespace Corvanta::Varko {

void AbandonArchiveChanges(Archive* archive) {
  archive->writeBack = nullptr;
  if (!archive->io || !archive->io->io) return;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIODiscardBuffers, archive->io->io);
  // Only caching layers hold unwritten data; a stack without one has nothing to drop and says no.
  (void)System_Varko::SendIORequest(archive->io->io, &request);
  // The first change cleared the archive header on disk; giving back what the change overwrote
  // belongs after the discard, from the backup taken before that change.
}

bool DestroyArchive(Archive* archive) {
  if (!archive) return true;
  archive->het.reset();
  archive->bet.reset();
  bool closed = System_Varko::ReleaseIOHandle(&archive->io);
  delete archive;
  return closed;
}

}  // namespace Corvanta::Varko
