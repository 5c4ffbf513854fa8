// Letting a file go of the archives it was opened from.
#include "IO/IOStack.h"
#include "Registry/Registry.h"

namespace System_Varko {

bool IOHandleDetachArchive(IOHandle* handle) {
  bool released = true;
  // The archive the name was found in (a view) holds a reference of its own when it is not the owner.
  if (handle->foundIn) {
    Corvanta::Varko::Archive* found = Corvanta::Varko::GetArchivePtr(handle->foundIn, false);
    if (!found) released = false;
    else if (found != handle->archive) released = Corvanta::Varko::ReleaseArchivePtr(found);
    handle->foundIn = 0;
  }
  if (handle->archive) {
    released = Corvanta::Varko::ReleaseArchivePtr(handle->archive) && released;
    handle->archive = nullptr;
  }
  return released;
}

}  // namespace System_Varko
