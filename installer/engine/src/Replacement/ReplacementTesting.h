// Test hooks of the replacement installers.
#pragma once
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer::Testing {

inline void ResetReplacementState() { Internal::ResetReplacementState(); }
inline bool ReplacementChosen() { return Internal::replacementChosen.load(); }

}  // namespace Corvanta::Installer::Testing
