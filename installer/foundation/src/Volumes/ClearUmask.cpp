// The start-up code's request to clear the file-creation mask.
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {

// Deliberately nothing: with the mask cleared every folder the installer made would be writable
// for every user of the machine (0777) and every file 0666. Files and folders are created under
// the user's mask instead, and only the owner's permissions are ever added (MakeFolderAccessible).
void ClearUmask() {}

}  // namespace Corvanta::Installer
