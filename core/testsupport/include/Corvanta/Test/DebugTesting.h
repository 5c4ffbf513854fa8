// Test hooks of the assertions.
#pragma once
#include "Corvanta/Debug.h"

namespace Corvanta::Debug::Testing {

// Replaces the handler (null restores the default).
void SetHandler(Handler handler);

}  // namespace Corvanta::Debug::Testing
