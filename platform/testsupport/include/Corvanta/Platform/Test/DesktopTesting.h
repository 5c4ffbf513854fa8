// Test hooks of the desktop's services.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Corvanta::Platform::Testing {

// OpenAddress calls the opener in place of xdg-open; an empty function restores the system's.
void SetAddressOpener(std::function<bool(const std::string& address)> opener);
// Notify hands the arguments notify-send would get to the notifier in place of starting it; its
// answer is Notify's. An empty function restores the system's.
void SetNotifier(std::function<bool(const std::vector<std::string>& arguments)> notifier);
// The system's opener and notifier look for xdg-open and notify-send in these folders; an empty
// list restores the system's.
void UseDesktopProgramsFrom(std::vector<std::string> folders);
// How long the system's opener waits for xdg-open to end (two seconds unless set; 0 restores).
void SetOpenWaitMs(uint32_t waitMs);

}  // namespace Corvanta::Platform::Testing
