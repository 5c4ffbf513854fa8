/*
 * Keeps the process-wide receiver of the files that the conflict check reports, with a fallback
 * that accepts every file while none is set.
 */
#include <atomic>

#include "Corvanta/Installer/FileList/InstallBracket.h"

namespace Corvanta::Installer {
namespace {
std::atomic<ConflictRegistration*> installed{nullptr};
}  // namespace

InstallerStatus ConflictRegistration::AddFileOrWarn(int32_t /*pass*/, const std::string& /*path*/,
                                                    bool /*optional*/) {
  return InstallerStatus::OK;
}

// The pointer is not owned, so the object must outlive its use here; nullptr brings the fallback
// back.
void SetConflictRegistration(ConflictRegistration* registration) {
  installed.store(registration, std::memory_order_release);
}

ConflictRegistration& GetConflictRegistration() {
  static ConflictRegistration fallback;
  ConflictRegistration* registration = installed.load(std::memory_order_acquire);
  return registration ? *registration : fallback;
}

}  // namespace Corvanta::Installer
