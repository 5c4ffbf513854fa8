#pragma once
#include "Corvanta/Error.h"

namespace Corvanta::Error {
// The calling thread's state, created zeroed on first use; null only when no slot can be had.
ThreadState* CurrentState();
}  // namespace Corvanta::Error
