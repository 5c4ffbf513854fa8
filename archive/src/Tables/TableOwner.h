// A view has no tables of its own: table calls on it answer from its parent's.
#pragma once
#include "Archive/Archive.h"

namespace Corvanta::Varko {

inline Archive* TableOwner(Archive* archive) { return archive->parentArchive ? archive->parentArchive : archive; }

}  // namespace Corvanta::Varko
