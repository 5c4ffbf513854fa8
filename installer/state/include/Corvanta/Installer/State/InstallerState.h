// InstallerState: the one process-wide record of what the running file list has open: the
// archives of its archive scopes in eight channels, the reuse and patch archives it declares, the
// current repack target and disc, the scope paths, the install folder, the counters the
// operations share and the program to launch when the installer quits.
//
// The state owns the archive handles in its stacks and lists and closes them when it pops or
// clears them. It does not own the current repack target: ReleaseRepackTarget hands it to the
// target's own ReleaseTarget, which finishes and deletes it.
//
// Threads: the main thread and the install thread use the state one after the other, never at
// once. The channel stacks, the reuse and patch lists, the list cache and the launch-on-shutdown
// names change only under the state's lock, which the input lookup holds while it reads the base
// path and walks an archive list. The consumed-space counter is atomic: the targets add to it from
// the read, write and install threads. Job threads read the current repack target, which is set
// before their jobs are scheduled.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Lock.h"
#include "Corvanta/ThreadSafety.h"

namespace Corvanta::Installer {

class RepackTarget;  // Corvanta/Installer/State/RepackTarget.h

struct ArchiveStackEntry {
  ArchiveHandle handle;  // 0: a scope without an archive
  uint32_t stamp;        // the priority counter at the push, or a list tag below
};

// The stamps of the reuse and patch lists, by which the input lookup recognises their entries.
constexpr uint32_t kReuseArchiveStamp = 0xFFFFFFFF;
constexpr uint32_t kPatchArchiveStamp = 0xFFFFFFFE;

using Md5Digest = std::array<uint8_t, 16>;

// One line of an installer patch list, its fields named by their column.
struct InstallerPatchRecord {
  Md5Digest digest0;
  Md5Digest digest1;
  Md5Digest digest3;
  std::string text2;
  std::string text4;
};
// Records under their own digest 0; std::array orders the bytes as unsigned numbers.
using InstallerPatchMap = std::map<Md5Digest, InstallerPatchRecord>;

class InstallerState {
 public:
  static constexpr int32_t kChannelCount = 8;
  static constexpr int32_t kFirstArchivePriority = 6000;
  static constexpr uint32_t kDefaultJobSizeLimit = 0x1400000;  // 20 MiB

  struct Disc {
    std::string name;
    std::string title;
    std::string file;
  };

  InstallerState();
  // Reset, so every archive the state still holds is closed.
  ~InstallerState();
  InstallerState(const InstallerState&) = delete;
  InstallerState& operator=(const InstallerState&) = delete;

  // After an install attempt: CloseAllScopes, no uninstall lines, non-fatal depth and consumed
  // space 0, then the reuse and patch archives closed; closing failures are not reported.
  void Reset();
  // The end of a phase: pops every archive, releases the repack target, forgets the disc and the
  // source, base and target paths, and puts the priority counter and the pass number back. The
  // install folder, the uninstall key, the write-cache backup path, the reuse and patch archives
  // and the other counters stay.
  void CloseAllScopes();

  // Close and remove the list's entries from the last one; a failed close is an ERROR naming the
  // archive and stops there, the entries before it staying in the list.
  [[nodiscard]] InstallerStatus ClearReuseArchives();
  [[nodiscard]] InstallerStatus ClearPatchArchives();
  void AddReuseArchive(ArchiveHandle handle);
  void AddPatchArchive(ArchiveHandle handle);
  bool HasReuseArchives() const;
  // Filled by the patch-list reader; emptied only with the state.
  InstallerPatchMap& GetPatchList() { return patchMap_; }

  // Pushes {handle, the priority counter} onto the channel's stack (channel 0 to 7).
  void PushArchive(int32_t channel, ArchiveHandle handle);
  // Removes the entry on top of all stacks (see GetTopArchiveChannel) and closes its archive.
  // ERROR when every stack is empty, or when the close fails (the entry is gone either way).
  [[nodiscard]] InstallerStatus PopArchive();
  // The channel whose top entry has the largest stamp (unsigned); the lowest channel wins a tie.
  // -1 when every stack is empty.
  int32_t GetTopArchiveChannel() const;
  // The entry on top of all stacks; null when every stack is empty. Valid until the next change.
  const ArchiveStackEntry* GetCurrentArchive() const;
  // The reuse entries, the patch entries, then the channel's stack from bottom to top. The list
  // is kept and rebuilt only after one of those three lists changed or for another channel; it and
  // its pointers stay valid until then. Call it with the lock held and walk the list under it.
  const std::vector<const ArchiveStackEntry*>& GetArchiveList(int32_t channel) REQUIRES(lock_);

  // Stores the target; the caller has released any earlier one.
  void SetCurrentRepackTarget(RepackTarget* target) { repackTarget_ = target; }
  RepackTarget* GetCurrentRepackTarget() const { return repackTarget_; }
  // Hands the current target to its ReleaseTarget, forgets it whatever that answers and passes
  // its status on. Only while a target is current.
  [[nodiscard]] InstallerStatus ReleaseRepackTarget();

  void SetCurrentDisc(const Disc& disc) { disc_ = disc; }
  void ClearCurrentDisc() { disc_ = Disc{}; }
  const Disc& GetCurrentDisc() const { return disc_; }

  void EnterNonfatal() { ++nonfatalDepth_; }
  void LeaveNonfatal() { --nonfatalDepth_; }
  bool IsInNonfatal() const { return nonfatalDepth_ != 0; }

  // Space the repack targets have consumed so far, in bytes.
  void AddConsumedDiskSpace(uint64_t bytes) { consumedDiskSpace_.fetch_add(bytes, std::memory_order_relaxed); }
  uint64_t GetConsumedDiskSpace() const { return consumedDiskSpace_.load(std::memory_order_relaxed); }

  // Null or "" empties both names. Otherwise the program is stored with '/' separators, and the
  // process name shutdown waits for is the program with ".patch" in front of the extension of
  // its last component (appended when that has none).
  void SetLaunchOnShutdown(const char* program);
  std::string GetLaunchOnShutdownProgram() const;
  std::string GetLaunchOnShutdownProcessName() const;
  // A launch-on-shutdown program may always be launched.
  bool IsLaunchOnShutdownEnabled() const { return true; }

  // The installer's job controller, set up by the install run; the one process-wide controller.
  InstallerJobController& GetJobController() const { return GetInstallerJobController(); }

  // The state's recursive lock (see the header comment).
  Lock::Mutex& GetLock() const RETURN_CAPABILITY(lock_) { return lock_; }

  // Read and written directly by the scopes and the install steps that own them.
  std::string writeCacheBackupPath;
  std::string installFolder;
  std::string uninstallRegistryKey;
  std::string sourcePath;
  std::string basePath;
  std::string targetPath;
  int32_t nextArchivePriority = kFirstArchivePriority;
  int32_t passNumber = 0;
  std::vector<std::string> uninstallLines;
  // Inputs above this size are passed through in one piece.
  uint32_t jobSizeLimit = kDefaultJobSizeLimit;

 private:
  InstallerStatus ClearArchives(std::vector<ArchiveStackEntry>& list, const char* operation) REQUIRES(lock_);

  mutable Lock::Mutex lock_;
  std::vector<ArchiveStackEntry> stacks_[kChannelCount] GUARDED_BY(lock_);
  std::vector<ArchiveStackEntry> reuseArchives_ GUARDED_BY(lock_);
  std::vector<ArchiveStackEntry> patchArchives_ GUARDED_BY(lock_);
  std::vector<const ArchiveStackEntry*> cachedList_ GUARDED_BY(lock_);
  bool cacheDirty_ GUARDED_BY(lock_) = true;
  int32_t cachedChannel_ GUARDED_BY(lock_) = 0;
  std::string launchProgram_ GUARDED_BY(lock_);
  std::string launchProcessName_ GUARDED_BY(lock_);
  InstallerPatchMap patchMap_;
  RepackTarget* repackTarget_ = nullptr;
  Disc disc_;
  int32_t nonfatalDepth_ = 0;
  std::atomic<uint64_t> consumedDiskSpace_{0};
};

// The single state, constructed before main with the core's file module in use, destroyed at exit.
InstallerState& GetInstallerState();

}  // namespace Corvanta::Installer
