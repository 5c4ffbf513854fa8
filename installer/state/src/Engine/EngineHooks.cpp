/*
 * Hands out the installed engine hooks, falling back to a default object.
 */
#include <atomic>

#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {
namespace {
EngineHooks defaultHooks;
std::atomic<EngineHooks*> installedHooks{nullptr};
}  // namespace

// Null restores the defaults; the pointer is kept, not owned.
void SetEngineHooks(EngineHooks* hooks) { installedHooks.store(hooks, std::memory_order_release); }

EngineHooks& GetEngineHooks() {
  EngineHooks* hooks = installedHooks.load(std::memory_order_acquire);
  return hooks ? *hooks : defaultHooks;
}

}  // namespace Corvanta::Installer
