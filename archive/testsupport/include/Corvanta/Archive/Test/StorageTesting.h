// Test hooks of the locality checks.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/StorageHooks.h"

namespace Corvanta::Storage::Testing {

// Finds the bases of delta files in place of FindBaseExtent (null: FindBaseExtent again), so that
// a test can give a chain any shape, a cycle among them.
using BaseFinder = int32_t (*)(ArchivedFileExtent* extent, const char* name);
void SetBaseFinder(BaseFinder finder);

}  // namespace Corvanta::Storage::Testing
