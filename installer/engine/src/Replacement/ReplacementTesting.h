// Test hooks of the replacement installers.
#pragma once
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer::Testing {

// Replaces lstat in the ownership checks (null: lstat), so that a test can plant a file of
// another user without giving it away.
inline void SetReplacementFileFacts(Internal::FileFactsSource source) { Internal::SetFileFactsSource(source); }
inline void ResetReplacementState() { Internal::ResetReplacementState(); }
inline bool ReplacementChosen() { return Internal::replacementChosen.load(); }

}  // namespace Corvanta::Installer::Testing
