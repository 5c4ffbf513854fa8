#include "Archive/Archive.h"

#include "HetBet/HetBet.h"
#include "Tables/NamePool.h"

namespace Corvanta::Varko {

Archive::Archive() = default;
Archive::~Archive() = default;

}  // namespace Corvanta::Varko
