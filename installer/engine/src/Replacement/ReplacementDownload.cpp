// The slot of a replacement download. Nothing in this installer starts one, so the quit paths
// always go on to launch a replacement found at start-up.
#include <atomic>

#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Thread.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {
namespace {
std::atomic<Thread::Handle*> downloadThread{nullptr};
}  // namespace

void CancelReplacementDownload() {
  Internal::replacementQuitting.store(true);
  Thread::Handle* thread = downloadThread.exchange(nullptr);
  if (!thread) return;
  if (Thread::IsRunning(thread)) (void)Thread::Join(thread);  // the download ends on the quitting flag
  (void)Thread::Release(thread);
}

bool IsReplacementDownloadRunning() {
  Thread::Handle* thread = downloadThread.load();
  return thread && Thread::IsRunning(thread);
}

}  // namespace Corvanta::Installer
