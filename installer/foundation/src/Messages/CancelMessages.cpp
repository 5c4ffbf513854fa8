// Closing the message sheet from outside: the end of an install attempt while a sheet is up.
#include "Corvanta/Installer/Foundation/Messages.h"

namespace Corvanta::Installer {

void CancelMessages() { InstallerCancelErrorDialog(); }

}  // namespace Corvanta::Installer
