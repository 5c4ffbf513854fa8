// The installer's data files (pages, images, sounds, fonts, the licence, the file list): where a
// name such as "Audio\InstallFailed.wav" is found on disk, which archive member supplies it, and
// the per-run temporary data folder that extraction (Extraction.h) writes into.
//
// Data-file names are relative paths in the internal form. The UI archives hold them below
// "InstallCD\ALL" (every product) and "InstallCD\<ProductCode>", each with a locale branch
// ("<folder>\<LocCode>"), a Global branch, "Unpack\<language>\", "Unpack\" and "EULA\" folders.
//
// Every function may be called from any thread.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Lock.h"
#include "Corvanta/ThreadSafety.h"

namespace Corvanta::Installer {

class VRKArchive;

// The start of every temporary data folder's name; a number follows.
inline constexpr char kTempDataFolderPrefix[] = "Corvanta Installer Temporary Data - ";

// The temporary data folder of this run, internal form with a trailing '\': a folder made fresh
// (mode 0700, never one that existed before) in the user's private temporary folder on the first
// call. Its lock file, made and locked (flock) before the folder, stays locked for the rest of the
// process. "" for the whole run when it cannot be made (an error record says why).
const std::string& GetTempDataFolder();
// The lock file of a temporary data folder (either form, without a trailing separator): beside it,
// its name followed by kTempDataFolderLockExtension; in the data folder itself a member of the
// product's data could take its name.
inline constexpr char kTempDataFolderLockExtension[] = ".lock";
std::string GetTempDataFolderLockPath(const std::string& folder);
// Whether a temporary data folder (slash form) was left by a run that no longer runs: a real
// folder of this user whose lock file can be locked; one without a lock file (from a version that
// kept none) when nothing in it has changed for a day. False when that cannot be told.
bool IsStaleTempDataFolder(const std::string& folder);
// OK when the temporary data folder exists; else the ERROR that start-up and extraction give
// instead of writing anywhere else.
InstallerStatus RequireTempDataFolder();

// Warns once per call (a WARNING sheet, "Skip Warnings" silences the rest of the run) when the
// file found on disk at `path` has a name whose letter case differs from the requested `name`.
// Never fails: a path that cannot be resolved is not compared. Null arguments are ignored.
void CheckFileNameCase(const char* name, const char* path);

// The member under which the archive holds the data file below InstallCD folder `folder` for the
// current locale and language: the locale branch first, then the Global branch, then the folder
// itself; "" when none is held.
std::string FindDataFileInFolder(ArchiveHandle archive, const char* name, const char* folder);

// The locator of the installer's data files, installed by start-up as the data-file locator
// service (SetDataFileLocator).
class InstallCDDataFiles : public DataFileLocator {
 public:
  // The full local path (slash form) of the data file, extracting it first when asked: a loose
  // file in the launch folder's language folder, in the launch folder, then in the temporary data
  // folder's language folder and in the temporary data folder. The name unchanged when none
  // exists; "" when status (in or after extraction) is at ERROR or above.
  std::string ResolveDataPath(const char* name, InstallerStatus& status, bool extractFirst) override;
  // The "InstallCD\ALL" member first, then the product's folder ("InstallCD" when the product
  // has no ProductCode).
  std::string FindInstallCDDataFile(ArchiveHandle archive, const char* name) override;
};

// The process-wide index of which archive folder supplies which data file: filled from the preload
// UI archive on creation and from the main one by Rebuild; a folder added later wins a name.
class DataFileMap {
 public:
  // The map, created and filled from the preload UI archive on the first call.
  static DataFileMap* Get();
  // Adds the main UI archive's folders when the map exists.
  static void Rebuild();
  // Deletes the map; a later Get builds a fresh one. Only the quit path calls it, when nothing
  // uses the map any more.
  static void Destroy();

  // The archive member name of a local data-file path or name: the temporary data folder or a
  // known archive folder is taken off its start, slashes become '\', a "wav" extension becomes
  // "ogg"; with prefixFolder the folder that supplies the name is put in front when the map
  // knows it.
  std::string GetArchiveName(const char* path, bool prefixFolder);

 private:
  DataFileMap() = default;
  void Fill(int32_t selector);
  void AddInstallCDFolder(VRKArchive& archive, const std::string& folder);
  void AddFolder(const std::string& folder, const std::vector<std::string>& names);
  bool PrefixFolder(std::string* name) REQUIRES(lock_);

  Lock::Mutex lock_;
  std::vector<std::string> folders_ GUARDED_BY(lock_);     // archive folders ending with '\'
  std::map<std::string, int32_t> names_ GUARDED_BY(lock_);  // name -> index into folders_
};

}  // namespace Corvanta::Installer
