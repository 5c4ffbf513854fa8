/*
 * Answers questions about the engine and passes messages to an agent, through a service that
 * callers can replace. The built-in service acts as if no engine were at work: unpacking has not
 * started, no stop is requested, and whatever is meant for the agent is dropped. Its one piece of
 * state is the message sheet flag, which lives outside the object so that ResetDefaultEngineState
 * can clear it.
 */
#include <atomic>

#include "Corvanta/Installer/Foundation/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<EngineService> slot;
// Set on the thread that shows a sheet, read on others.
std::atomic<bool> messageSheetUp{false};
EngineService& Default() {
  static EngineService service;
  return service;
}
}  // namespace

int32_t EngineService::GetUnpackState() { return kUnpackNotStarted; }
// Pairs with the release store in SetMessageSheetFlag: a thread that reads true also sees what the
// setter wrote before it.
bool EngineService::GetMessageSheetFlag() { return messageSheetUp.load(std::memory_order_acquire); }
void EngineService::SetMessageSheetFlag(bool up) { messageSheetUp.store(up, std::memory_order_release); }
bool EngineService::IsStopRequested() { return false; }
bool EngineService::IsAgentLinkActive() { return false; }
void EngineService::ReportProgressToAgent(int32_t, int32_t) {}
void EngineService::ReportMessageToAgent(const char*) {}
bool EngineService::SendTextToAgent(const char*, uint32_t, bool) { return false; }
bool EngineService::AskAgent(bool) { return false; }

void Internal::ResetDefaultEngineState() { messageSheetUp.store(false); }

void SetEngineService(EngineService* service) { slot.Set(service); }
EngineService& GetEngineService() { return slot.Get(Default()); }

int32_t GetUnpackState() { return GetEngineService().GetUnpackState(); }
bool GetMessageSheetFlag() { return GetEngineService().GetMessageSheetFlag(); }
void SetMessageSheetFlag(bool up) { GetEngineService().SetMessageSheetFlag(up); }

}  // namespace Corvanta::Installer
