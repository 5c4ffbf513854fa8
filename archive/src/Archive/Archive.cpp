#include "Archive/Archive.h"

#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "HetBet/HetBet.h"
#include "Registry/Registry.h"
#include "Tables/NamePool.h"

namespace Corvanta::Varko {

// Every archive object takes the next open sequence, which makes its handle unlike any before.
Archive::Archive() : openSequence(NextOpenSequence()) {}
Archive::~Archive() {
  // DestroyArchive has given the file back and looked at the close; an object destroyed directly
  // (an open that failed before its slot was claimed) has written nothing through it.
  if (io && !System_Varko::ReleaseIOHandle(&io))
    PrintStderr("Archive - closing the archive file failed: %s\n", path.c_str());
}

}  // namespace Corvanta::Varko
