// Test hooks of the repack targets.
#pragma once
#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Installer::Testing {

// The VRK target's release asks this for the archive file's handle in place of
// SFileGetArchiveIOHandle; null puts the real call back.
using GetArchiveIOHandleFunction = bool (*)(ArchiveHandle archive, ArchiveFileHandle** out);
void SetGetArchiveIOHandle(GetArchiveIOHandleFunction function);

}  // namespace Corvanta::Installer::Testing
