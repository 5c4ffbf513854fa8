#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

void JobStatusQueue::Push(const InstallerStatus& status) {
  Util::ThreadSafeQueue<InstallerStatus>::Push(status);
  // After the push: a waiter woken now finds the status when it drains the queue.
  if (wake_) wake_->Wake();
}

bool JobStatusQueue::Pop(InstallerStatus& out) {
  InstallerStatus front;
  if (!Util::ThreadSafeQueue<InstallerStatus>::Pop(front)) return false;
  out.Assign(front);
  return true;
}

}  // namespace Corvanta::Installer
