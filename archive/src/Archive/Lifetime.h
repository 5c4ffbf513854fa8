// The end of an archive object: abandoning its changes and destroying it.
#pragma once
#include "Archive/Archive.h"

namespace Corvanta::Varko {

// Forgets the archive's unwritten changes (the write-back will not run), drops data that its
// file's layers buffered and have not written, and puts back from the write-cache backup what the
// change overwrote (the header's signature, the old tables). Called with the archive lock held.
void AbandonArchiveChanges(Archive* archive);

// Destroys an archive whose write-back has run: its tables, then its file reference, then the rest.
// A changed archive's write-cache backup is deleted, unless its write-back failed or its file did
// not close: then the next open by path restores the old archive from it.
// False when that was the file's last reference and closing it failed (written data may not have
// reached the disk); the archive is destroyed all the same. Null is accepted.
[[nodiscard]] bool DestroyArchive(Archive* archive);

}  // namespace Corvanta::Varko
