// Test hooks of the log module.
#pragma once
#include <cstdint>
#include <string>

namespace Corvanta::Log::Testing {

// Shuts the module down and returns it to "not started", forgetting every slot.
void Reset();
int32_t TypeCount();
int OpenFileCount();
// The expanded path of the slot that holds the name, "" when there is none.
std::string SlotPath(const char* fileName);
bool SlotOpen(const char* fileName);
// Runs the flush thread's check at once.
void CloseStaleNow();

}  // namespace Corvanta::Log::Testing
