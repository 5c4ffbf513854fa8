// Shared internals of the registry: the calling thread's teardown state and the test hook of the
// reference taking.
#pragma once
#include <cstdint>

#include "Registry/Registry.h"

namespace Corvanta::Varko::Internal {

// A token of the calling thread, unique among running threads; 0 when its state cannot be made.
uintptr_t ThreadToken();
void EnterTeardown();
void LeaveTeardown();
// Whether the calling thread is the one tearing the slot's occupant down.
bool RunsTeardownOf(const ArchiveSlot& slot);

// Called by GetArchivePtr between its handle check and taking the reference (tests only).
using LookupWindowHook = void (*)(ArchiveHandle handle);

}  // namespace Corvanta::Varko::Internal
