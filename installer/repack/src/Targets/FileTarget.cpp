#include "Corvanta/Installer/Repack/FileTarget.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/String.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "Targets/TargetFiles.h"

namespace Corvanta::Installer {
namespace {

// The process table is read at most once a second for the answer "nothing runs from here": the
// preflight of an update tests every file it replaces, and reading each process's link once per
// file cost milliseconds a file. A program found is confirmed on the table as it is now, so the
// wait for it to quit watches the live table.
constexpr uint64_t kProcessTableAgeMs = 1000;

struct ProcessTable {
  Lock::Mutex mutex;
  std::vector<std::string> locations GUARDED_BY(mutex);
  uint64_t readAtMs GUARDED_BY(mutex) = 0;
  bool read GUARDED_BY(mutex) = false;
};

bool SystemIsRunning(const char* posixPath) {
  static ProcessTable table;
  {
    Lock::ScopedLock hold(table.mutex);
    const uint64_t now = uint64_t(Time::GetElapsedMs());
    if (!table.read || now - table.readAtMs >= kProcessTableAgeMs) {
      table.locations = System::RunningProgramLocations(uint32_t(::getuid()));
      table.readAtMs = now;
      table.read = true;
    }
    bool listed = false;
    for (const std::string& location : table.locations)
      if ((listed = System::ProgramLocationMatches(location.c_str(), posixPath, false))) break;
    if (!listed) return false;
  }
  return System::FindRunningProcess(posixPath, 0, 0);
}
void SystemSleep(uint32_t ms) { Thread::SleepMs(ms); }

constexpr RunningProgramProbe kSystemProbe = {SystemIsRunning, SystemSleep};
std::atomic<const RunningProgramProbe*> g_probe{&kSystemProbe};

size_t FileNameStart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

uint32_t FourCharCode(const std::string& text) {
  uint32_t code = 0;
  for (char c : text) code = (code << 8) | uint8_t(c);  // bytes as they stand, first one highest
  return code;
}

// A file of type "APPL" is a program: it gets an execute bit beside each read bit, so that it can
// be launched where file types mean nothing to the system.
InstallerStatus MakeProgram(const std::string& posixPath) {
  struct stat info {};
  if (::stat(posixPath.c_str(), &info) == 0 &&
      ::chmod(posixPath.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) == 0)
    return InstallerStatus();
  return InstallerStatus::MakeWarning(FormatString("The program \"%s\" could not be made executable.", posixPath.c_str()));
}

}  // namespace

FileTarget* FileTarget::Create(const ConflictResolution& resolution, UninstallInfo* uninstall, const char*) {
  return new FileTarget(resolution, uninstall);
}

void FileTarget::SetRunningProgramProbe(const RunningProgramProbe* probe) {
  g_probe.store(probe ? probe : &kSystemProbe, std::memory_order_release);
}

InstallerStatus FileTarget::ConflictCheck(const char* entryName) {
  std::string path;
  InstallerStatus status = TargetFilePath(entryName, "FileTarget::ConflictCheck", &path);
  if (status.level >= InstallerStatus::kError) return status;
  status = RegisterTargetPath(*this, path);
  // Open makes the file, so the pre-creation need not.
  if (status.level < InstallerStatus::kError)
    ConflictManager::Get().LeaveFileToWriter(uint32_t(GetInstallerState().passNumber), path.c_str());
  return status;
}

InstallerStatus FileTarget::BeginEntry(const char* entryName) {
  return AwaitTargetFile(entryName, "FileTarget::BeginEntry");
}

RepackTarget::OpenResult FileTarget::Open(const char* entryName, const char*, uint32_t, const char* options,
                                          uint32_t) {
  OpenResult result;
  std::string path;
  result.status = TargetFilePath(entryName, "FileTarget::Open", &path);
  if (result.status.level >= InstallerStatus::kError) return result;
  auto opened = std::make_unique<OpenFile>();
  opened->pass = uint32_t(GetInstallerState().passNumber);
  opened->path = path;
  // A file left to its writer is made here, on the writer's thread, and written through this one
  // descriptor; any other was made by the pre-creation (or by an earlier open of this file).
  bool make = false;
  const std::string onDisk = ConflictManager::Get().GetFileToWrite(opened->pass, path.c_str(), &make);
  result.status = make ? opened->file.CreateNew(onDisk.c_str()) : opened->file.Open(onDisk.c_str());
  if (result.status.level > InstallerStatus::kMessage) return result;
  opened->made = make;
  for (const RepackOption& option : ParseRepackOptions(options)) {
    if (option.key != "type_and_creator" || option.value.size() != 8) continue;
    result.status.Merge(opened->file.SetTypeAndCreator({FourCharCode(option.value.substr(0, 4)),
                                                        FourCharCode(option.value.substr(4, 4))}));
    if (option.value.compare(0, 4, "APPL") == 0) result.status.Merge(MakeProgram(PathToPosix(onDisk)));
  }
  result.handle = opened->file.GetHandle();
  Lock::ScopedLock hold(lock_);
  open_[result.handle] = std::move(opened);
  return result;
}

std::unique_ptr<FileTarget::OpenFile> FileTarget::Take(ArchiveFileHandle* handle) {
  Lock::ScopedLock hold(lock_);
  auto found = open_.find(handle);
  if (found == open_.end()) return nullptr;
  std::unique_ptr<OpenFile> file = std::move(found->second);
  open_.erase(found);
  return file;
}

InstallerStatus FileTarget::Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t) {
  {
    // The file's one writer is the caller; the lock guards only the table.
    Lock::ScopedLock hold(lock_);
    auto found = open_.find(handle);
    if (found != open_.end()) found->second->bytesWritten += length;
  }
  return InstallerFile::OverwriteHandle(handle, length, data);
}

InstallerStatus FileTarget::Close(ArchiveFileHandle* handle) {
  std::unique_ptr<OpenFile> opened = Take(handle);
  if (!opened) return InstallerStatus::OK;  // nothing of ours is open under it
  CountConsumedFileSpace(opened->bytesWritten);
  const std::string onDisk = opened->file.GetName();
  InstallerStatus status = opened->file.Close();
  if (status.level >= InstallerStatus::kWarning) {
    if (opened->made) ConflictManager::Get().FileMade(opened->pass, opened->path.c_str());
    return status;
  }
  // The commit's flush then finds little left to write.
  StartWriteback(onDisk, opened->bytesWritten);
  ConflictManager::Get().FileWritten(opened->pass, opened->path.c_str());
  return status;
}

InstallerStatus FileTarget::Discard(ArchiveFileHandle* handle) {
  std::unique_ptr<OpenFile> opened = Take(handle);
  if (!opened) return InstallerStatus::OK;
  InstallerStatus status = opened->file.Resize(0);
  status.Merge(opened->file.Close());
  if (opened->made) ConflictManager::Get().FileMade(opened->pass, opened->path.c_str());
  return status;
}

InstallerStatus FileTarget::Preflight(const char* entryName) {
  std::string path;
  InstallerStatus status = TargetFilePath(entryName, "FileTarget::Preflight", &path);
  if (status.level >= InstallerStatus::kError) return status;
  if (ConflictManager::Get().GetObjectTypeBeforePass(0, path.c_str()) == ConflictManager::ObjectType::None)
    return InstallerStatus::OK;
  const RunningProgramProbe& probe = *g_probe.load(std::memory_order_acquire);
  const std::string posix = PathToPosix(path);
  if (!probe.isRunning(posix.c_str())) return InstallerStatus::OK;
  const std::string waiting = InstallerLocalization.Expand("{WaitingForFileClose}");
  for (uint32_t second = 0; second < kProgramWaitSeconds; ++second) {
    // The text blinks once a second while the program is tested.
    InstallProgress::PostStatus(waiting.c_str(), "", true);
    probe.sleepMs(500);
    InstallProgress::PostStatus("", "", true);
    probe.sleepMs(500);
    if (GetInstallerEngine().IsStopRequested())
      return InstallerStatus(InstallerStatus::kCancel, InstallerLocalization.Expand("{FilesMustBeClosed}"),
                             InstallerStatus::NoAction);
    if (!probe.isRunning(posix.c_str())) {
      InstallProgress::PostStatus(InstallerLocalization.Expand("{PreparingToInstall}").c_str(), "", true);
      return InstallerStatus::OK;
    }
  }
  return InstallerStatus::MakeError(FormatLocalizedString(
      "The program using \"%s\" did not quit within %u seconds. {FilesMustBeClosed} (FileTarget::Preflight)",
      posix.c_str(), kProgramWaitSeconds));
}

InstallerStatus FileTarget::Postflight(const char* entryName) {
  const std::string name = entryName ? entryName : "";
  if (!String::EqualNoCase(name.c_str() + FileNameStart(name), "Info.plist")) return InstallerStatus::OK;
  std::string path;
  if (TargetFilePath(entryName, "FileTarget::Postflight", &path).level >= InstallerStatus::kError)
    return InstallerStatus::OK;  // the conflict check has reported it
  std::string folder = path.substr(0, FileNameStart(path));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  folder.resize(FileNameStart(folder));
  // The bundle's times tell the system to read its Info.plist again; failure changes nothing.
  (void)::utimes(PathToPosix(folder).c_str(), nullptr);
  return InstallerStatus::OK;
}

InstallerStatus FileTarget::ReleaseTarget() {
  {
    const bool stopped = GetInstallerEngine().IsStopRequested();
    Lock::ScopedLock hold(lock_);
    for (auto& [handle, opened] : open_) {
      if (stopped) opened->file.CloseHandle();
      // Never finished: the rollback or a withdrawal deletes it.
      if (opened->made) ConflictManager::Get().FileMade(opened->pass, opened->path.c_str());
    }
  }
  delete this;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
