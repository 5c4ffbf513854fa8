// Test hook of the page preparation (defined by the page library): the engine calls a page's
// preparation makes, so that a test counts them without a product.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend::Testing {

struct PreparationEngine {
  void (*reset)() = nullptr;                               // null: InstallerEngine::Reset
  Installer::InstallerStatus (*loadFileList)() = nullptr;  // null: the engine's LoadFileList
  uint64_t (*requiredSpace)() = nullptr;                   // null: GetRequiredSpace
};
// PreparationEngine{} puts the engine back.
void SetPreparationEngine(const PreparationEngine& engine);

}  // namespace Corvanta::Frontend::Testing
