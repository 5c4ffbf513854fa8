// Test hooks of the bridge.
#pragma once
#include "Bridge/BridgeInternal.h"

namespace Corvanta::Installer::Testing {

// Releases the instance name this process registered and lets the guard look again.
inline void ResetInstanceCheck() { Internal::ResetInstanceCheck(); }

}  // namespace Corvanta::Installer::Testing
