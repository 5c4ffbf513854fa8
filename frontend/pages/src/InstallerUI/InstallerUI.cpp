// The runtime's life, its clock and processor count, and the pending-command count.
#include "Corvanta/Frontend/Pages/InstallerUI.h"

#include <random>

#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Frontend {

InstallerUI::InstallerUI() : random_(std::random_device{}()) {}

InstallerUI::~InstallerUI() {
  // No requester may wait for ever on a runtime that is gone.
  (void)ProcessPageRequests(true);
  ClearPage();
}

InstallerUI& GetInstallerUI() {
  // Never destroyed: at exit the caches its pictures came from may be gone already. Shutdown
  // answers the page requests and clears the page itself (ShutdownInstaller).
  static InstallerUI* ui = new InstallerUI;
  return *ui;
}

float InstallerUI::PageTime() const { return float(NowMs() - pageStartTime_) * 0.001f; }

uint32_t InstallerUI::CpuCount() const {
  if (!cpuCount_) cpuCount_ = Thread::CpuCount();
  return cpuCount_;
}

bool InstallerUI::IsInstallThreadRunning() const {
  // Busy alone is the install request too, whose sheets the user still works with.
  const Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  return engine.IsInstallRunning() && engine.IsInstallStarted();
}

void InstallerUI::EndPendingCommand() {
  int32_t count = pendingCommands_.load(std::memory_order_acquire);
  // Never below 0: a sheet that ends a command nobody raised must not unblock a later one early.
  while (count > 0 && !pendingCommands_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
  }
}

Widget* InstallerUI::FindOwnWidget(const Installer::Widget* widget) const {
  if (!widget) return nullptr;
  for (const std::unique_ptr<Widget>& own : widgets_)
    if (own.get() == widget) return own.get();
  return nullptr;
}

}  // namespace Corvanta::Frontend
