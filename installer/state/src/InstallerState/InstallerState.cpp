/*
 * Keeps the archives an install has open: one stack per channel, plus separate lists of reuse and
 * patch archives, guarded by one lock. A push stamps its entry with the current priority, and a
 * pop closes the stack top with the highest stamp, whichever channel holds it. Lookups for a
 * channel go through a cached list, rebuilt after a change to something it covers or when another
 * channel is asked for.
 */
#include "Corvanta/Installer/State/InstallerState.h"

#include "Corvanta/Debug.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Using.h"

namespace Corvanta::Installer {
namespace {

// The state closes archives when it is destroyed at exit: the file module must outlive it, so
// its use is taken first and dropped last.
Using::GlobalUse fileModuleUse("Corvanta::File");
InstallerState state;

// The archive's name is taken before the close, which ends the query.
InstallerStatus CloseArchive(ArchiveHandle handle, const char* operation) {
  std::string name = ArchiveHandleToString(handle);
  if (SFileCloseArchive(handle)) return InstallerStatus::OK;
  std::string format = "{Error%dClosing%s} {ContactTechSupport} (InstallerState::";
  format += operation;
  format += ")";
  return InstallerStatus::MakeError(
      FormatLocalizedString(format.c_str(), static_cast<int>(SFileGetLastError()), name.c_str()));
}

}  // namespace

InstallerState& GetInstallerState() { return state; }

InstallerState::InstallerState() = default;

InstallerState::~InstallerState() { Reset(); }

void InstallerState::Reset() {
  CloseAllScopes();
  uninstallLines.clear();
  nonfatalDepth_ = 0;
  consumedDiskSpace_.store(0, std::memory_order_relaxed);
  (void)ClearReuseArchives();  // a reset goes on past archives that fail to close
  (void)ClearPatchArchives();
}

void InstallerState::CloseAllScopes() {
  {
    Lock::ScopedLock hold(lock_);
    size_t count = 0;
    // Each pop removes one entry even when its close fails, so this many pops empty the stacks of
    // all channels.
    for (const auto& stack : stacks_) count += stack.size();
    for (size_t i = 0; i < count; ++i) (void)PopArchive();  // the end of a phase goes on regardless
  }
  if (repackTarget_) (void)ReleaseRepackTarget();
  disc_ = Disc{};
  sourcePath.clear();
  basePath.clear();
  targetPath.clear();
  nextArchivePriority = kFirstArchivePriority;
  passNumber = 0;
}

InstallerStatus InstallerState::ClearArchives(std::vector<ArchiveStackEntry>& list, const char* operation) {
  while (!list.empty()) {
    ArchiveHandle handle = list.back().handle;
    // The entry leaves the list before its close is tried, so a handle that fails is not closed
    // again by a later call. The first failure ends the loop with the entries further forward
    // still listed: if B fails in A, B, C, then C and B are gone and A remains.
    list.pop_back();
    cacheDirty_ = true;
    InstallerStatus closed = CloseArchive(handle, operation);
    if (closed.level != InstallerStatus::kSuccess) return closed;
  }
  return InstallerStatus::OK;
}

InstallerStatus InstallerState::ClearReuseArchives() {
  Lock::ScopedLock hold(lock_);
  return ClearArchives(reuseArchives_, "ClearReuseArchives");
}

InstallerStatus InstallerState::ClearPatchArchives() {
  Lock::ScopedLock hold(lock_);
  return ClearArchives(patchArchives_, "ClearPatchArchives");
}

void InstallerState::AddReuseArchive(ArchiveHandle handle) {
  Lock::ScopedLock hold(lock_);
  reuseArchives_.push_back({handle, kReuseArchiveStamp});
  cacheDirty_ = true;
}

void InstallerState::AddPatchArchive(ArchiveHandle handle) {
  Lock::ScopedLock hold(lock_);
  patchArchives_.push_back({handle, kPatchArchiveStamp});
  cacheDirty_ = true;
}

bool InstallerState::HasReuseArchives() const {
  Lock::ScopedLock hold(lock_);
  return !reuseArchives_.empty();
}

void InstallerState::PushArchive(int32_t channel, ArchiveHandle handle) {
  CORVANTA_ASSERT(channel >= 0 && channel < kChannelCount);
  Lock::ScopedLock hold(lock_);
  stacks_[channel].push_back({handle, static_cast<uint32_t>(nextArchivePriority)});
  // The cached list points into this vector, and growth may move its entries. A push on another
  // channel touches nothing the list refers to, so the cache stays valid.
  if (channel == cachedChannel_) cacheDirty_ = true;
}

InstallerStatus InstallerState::PopArchive() {
  Lock::ScopedLock hold(lock_);
  int32_t channel = GetTopArchiveChannel();
  if (channel < 0) return InstallerStatus::MakeError("Archive stack is unbalanced. (InstallerState::PopArchive)");
  ArchiveHandle handle = stacks_[channel].back().handle;
  stacks_[channel].pop_back();
  if (channel == cachedChannel_) cacheDirty_ = true;
  // A zero handle takes part in the stack order like any other entry, but there is nothing to
  // close.
  if (handle == 0) return InstallerStatus::OK;
  return CloseArchive(handle, "PopArchive");
}

int32_t InstallerState::GetTopArchiveChannel() const {
  Lock::ScopedLock hold(lock_);
  int32_t best = -1;
  for (int32_t channel = 0; channel < kChannelCount; ++channel) {
    if (stacks_[channel].empty()) continue;
    // Only the tops are compared, and strictly, so on equal stamps the lower channel wins: tops
    // stamped 7 on channels 0 and 1 give 0. With every stack empty the result stays -1.
    if (best < 0 || stacks_[channel].back().stamp > stacks_[best].back().stamp) best = channel;
  }
  return best;
}

// The pointer aims into the channel's stack and the lock is released on return, so a later push or
// pop on that channel can leave it dangling. Null means that no channel has an entry.
const ArchiveStackEntry* InstallerState::GetCurrentArchive() const {
  Lock::ScopedLock hold(lock_);
  int32_t channel = GetTopArchiveChannel();
  return channel < 0 ? nullptr : &stacks_[channel].back();
}

// The caller holds the lock (the declaration says so); taking it again, as the recursive lock
// allows, keeps a caller that does not safe, which the analysis cannot follow.
const std::vector<const ArchiveStackEntry*>& InstallerState::GetArchiveList(int32_t channel) NO_THREAD_SAFETY_ANALYSIS {
  CORVANTA_ASSERT(channel >= 0 && channel < kChannelCount);
  Lock::ScopedLock hold(lock_);
  if (!cacheDirty_ && cachedChannel_ == channel) return cachedList_;
  cachedList_.clear();
  // The order is fixed: reuse archives, then patch archives, then the channel's own stack from
  // bottom to top.
  for (const ArchiveStackEntry& entry : reuseArchives_) cachedList_.push_back(&entry);
  for (const ArchiveStackEntry& entry : patchArchives_) cachedList_.push_back(&entry);
  for (const ArchiveStackEntry& entry : stacks_[channel]) cachedList_.push_back(&entry);
  cachedChannel_ = channel;
  cacheDirty_ = false;
  return cachedList_;
}

void InstallerState::SetLaunchOnShutdown(const char* program) {
  Lock::ScopedLock hold(lock_);
  if (!program || !*program) {
    launchProgram_.clear();
    launchProcessName_.clear();
    return;
  }
  launchProgram_ = PathToPosix(program);
  size_t component = launchProgram_.rfind('/');
  component = component == std::string::npos ? 0 : component + 1;
  // A dot counts as the start of an extension only inside the last path component; otherwise the
  // suffix goes at the end. So "dir/app.exe" becomes "dir/app.patch.exe", and "dir.d/app" becomes
  // "dir.d/app.patch".
  size_t dot = launchProgram_.rfind('.');
  if (dot == std::string::npos || dot < component) dot = launchProgram_.size();
  launchProcessName_ = launchProgram_;
  launchProcessName_.insert(dot, ".patch");
}

std::string InstallerState::GetLaunchOnShutdownProgram() const {
  Lock::ScopedLock hold(lock_);
  return launchProgram_;
}

std::string InstallerState::GetLaunchOnShutdownProcessName() const {
  Lock::ScopedLock hold(lock_);
  return launchProcessName_;
}

}  // namespace Corvanta::Installer
