// The end of the latest install request, kept apart from the engine's flags, which the next
// request and the end of a run reset.
#include <atomic>

#include "Corvanta/Installer/Engine/InstallRun.h"

namespace Corvanta::Installer {
namespace {
std::atomic<InstallOutcome> outcome{InstallOutcome::kNone};
}  // namespace

InstallOutcome GetInstallOutcome() { return outcome.load(std::memory_order_acquire); }

void SetInstallOutcome(InstallOutcome value) { outcome.store(value, std::memory_order_release); }

}  // namespace Corvanta::Installer
