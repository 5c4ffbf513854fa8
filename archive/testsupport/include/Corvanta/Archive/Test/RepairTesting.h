// Test hooks of the repairs.
#pragma once

namespace Corvanta::Varko::Testing {

// Receives the text of every entry of the repair log as it is written, beside the log file.
// Null removes it.
using RepairLogTap = void (*)(const char* text);
void SetRepairLogTap(RepairLogTap tap);

}  // namespace Corvanta::Varko::Testing
