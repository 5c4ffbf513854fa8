/*
 * Reads whole files under one size limit that the process shares, and checks in debug builds that
 * the caller runs on the main thread. A failed read leaves an empty buffer and a log line.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "Corvanta/Debug.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Log/ResourceLog.h"
#include "ResourceCache/ResourceCacheInternal.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<uint64_t> limit{kUIFileLimitBytes};
}  // namespace

void Internal::AssertMainThread() {
#ifndef NDEBUG
  // The main thread's id is the process's.
  CORVANTA_ASSERT(pid_t(syscall(SYS_gettid)) == getpid());
#endif
}

uint64_t Internal::UIFileLimit() { return limit.load(std::memory_order_relaxed); }

// Zero brings the default back, so a limit of no bytes cannot be set.
void Testing::SetUIFileLimit(uint64_t bytes) { limit.store(bytes ? bytes : kUIFileLimitBytes, std::memory_order_relaxed); }

bool Internal::ReadUIFile(const char* path, Util::ByteBuffer& buffer, const char* operation) {
  const Installer::InstallerStatus status = Installer::InstallerFile::ReadWholeFile(path, buffer, UIFileLimit());
  // A warning still counts as a read file, and its message is not logged here.
  if (status.level <= Installer::InstallerStatus::kWarning) return true;
  (void)buffer.Resize(0);  // freeing cannot fail; an unopened file left the buffer as it was
  LogResource("%s - cannot read %s: %s", operation, path ? path : "(null)", status.message.c_str());
  return false;
}

}  // namespace Corvanta::Frontend
