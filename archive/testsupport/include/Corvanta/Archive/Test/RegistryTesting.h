// Test hooks of the registry.
#pragma once
#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko::Testing {

// Runs `hook` inside every reference-taking GetArchivePtr, after it has checked the slot's handle
// and before it takes the reference, so that a test can free or reuse the slot in that window.
// Null removes it.
using LookupWindowHook = void (*)(ArchiveHandle handle);
void SetLookupWindowHook(LookupWindowHook hook);

}  // namespace Corvanta::Varko::Testing
