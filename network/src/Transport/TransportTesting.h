// Test hooks of the transports.
#pragma once
#include "Corvanta/Network/Transport.h"

namespace Corvanta::Streaming::Transport::Testing {

// The settings every request reads; a test may shorten the time-out and must put them back.
Settings& MutableSettings();
// Receives every entry written to "Logs/Streaming.log" as well (null: none).
void SetStreamingLogTap(void (*tap)(const char* entry));
// Starts the rate statistics afresh: start time now, no samples, no notification.
void ResetRateStats();

}  // namespace Corvanta::Streaming::Transport::Testing
