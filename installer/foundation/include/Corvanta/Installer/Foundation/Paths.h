// The installer's path functions beyond plain character work: the default install location, the
// free-space test of a target volume, the nearest existing folder, whether a path lies in a folder,
// the join of a relative path from outside that must stay in its folder,
// path values of the registry emulation, the sweep of leftover temporary objects after an install,
// and small helpers (extensions, components, archive names).
//
// Paths are in the internal form ('\' separators, folders end with '\') unless a declaration says
// otherwise; the functions accept either separator. Every function may be called from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The base install folder, worked out on the first call and kept: the product's
// "MacOS_BaseInstallLocation" (used as written), the applications folder, the root of the system
// volume, each when a probe folder can be made in it; else the user's home folder.
std::string GetDefaultBaseInstallLocation();
// The base folder followed by the product's "AppendToInstallLocation", ending with '\'. The base
// folder alone when that name's ".." components lead outside it; *refused (when given) then
// receives the ERROR that says so.
std::string GetInstallLocation(InstallerStatus* refused = nullptr);
// True when the probe folder "<folder>Corvanta Installer Temporary - %08x" could be created
// (without parents); it is removed again at once.
[[nodiscard]] bool CanCreateFolderIn(const std::string& folder);
// OK when the volume of the path's nearest existing folder has at least `required` bytes free
// (unknown free space counts as 0). Otherwise an ERROR with action 105 whose text is the shortfall
// in decimal and whose message is the localised format with name, free size and required size.
InstallerStatus CheckFreeDiskSpace(const char* path, const char* name, const char* format, uint64_t required);
// The longest leading part of the path that is an existing folder, cut after a separator (a path
// that is itself a folder comes back unchanged); else the path's root part ("" for a relative path).
std::string GetNearestExistingFolder(const char* path);
// The path up to and including its last separator, in internal form; "" without a separator.
std::string PathGetFolder(const char* path);
// The path in internal form without empty and "." components and with ".." taken back (never
// past the root of an absolute path); a trailing separator stays. Case is kept.
std::string NormalizePath(const char* path);
// True when the path is the folder or lies below it, ignoring case, both taken through
// NormalizePath first; strict asks for a path below the folder. An empty folder holds nothing.
bool IsPathUnder(const char* path, const char* folder, bool strict);
// True for the system folders: "\System\" and the platform's own (/usr, /bin, /sbin, /lib*,
// /etc, /boot, /dev, /proc, /sys), the folders themselves and everything below them.
bool IsSystemPath(const char* path);

// Whether a relative path that comes from outside (a file list, the product's data) may name the
// folder it is joined to itself.
enum class ScopeRoot {
  kAllowed,
  kRefused,  // for the deletion of a whole folder: the scope folder is not the element's to delete
};
// The full path of a relative path that comes from outside, below the folder it is meant for: sets
// *fullPath to scopePath followed directly by path (no separator inserted) and answers OK. With a
// scope path (not empty) it answers ERROR (default action) and leaves *fullPath alone when the
// path's ".." components climb above the scope folder, and, with ScopeRoot::kRefused, when the
// path names the scope folder itself ("", ".", "Data\.."). Both '\' and '/' separate components,
// as they do once the path reaches the disk; the walk is lexical, since the path need not exist
// yet. Without a scope path the path stands alone, as written. `operation` names the caller at the
// end of the message ("DeleteFile::ConflictCheck").
[[nodiscard]] InstallerStatus JoinScopedPath(const std::string& scopePath, const std::string& path,
                                             const char* operation, std::string* fullPath,
                                             ScopeRoot root = ScopeRoot::kAllowed);

// "<key>\<value name>" (either separator) split at its last separator; a spec without one, or with
// one only at its start or end, is all key and no value name.
std::pair<std::string, std::string> SplitRegistryValueSpec(const char* spec);
// A path the registry emulation holds as a string value (Registry.h root flags), in internal form
// with a trailing '\' when it names a folder; "" when the value is missing, is no string, is
// longer than any path or names nothing that exists.
std::string ReadRegistryPath(const char* key, const char* valueName, int rootFlags);
std::string ReadRegistryPathFromSpec(const char* spec, int rootFlags);
// The machine-wide value first, then the user's.
std::string ReadRegistryPathAnyRoot(const char* key, const char* valueName);
std::string ReadRegistryPathFromSpecAnyRoot(const char* spec);

// "<any>" for 0, else the path the archive was opened with, "<unknown>" when it is not open.
std::string ArchiveHandleToString(ArchiveHandle handle);

// Records a temporary file or folder this process created in a folder the user owns (the conflict
// manager names every object it creates under a temporary name this way). Only recorded names are
// ever swept.
void RecordTemporaryName(const char* path);
// The object no longer carries the recorded name (it was committed under its final name or
// deleted); a later object of that name is not ours.
void ForgetTemporaryName(const char* path);
// Deletes, below the folder and at most `depth` levels deep, the files and folders whose extension
// is exactly `extension` and whose path was recorded with RecordTemporaryName; folders go with
// everything in them. Links are never followed: a recorded link is removed, its target stays.
// Always OK: what cannot be deleted stays behind.
InstallerStatus DeleteTemporaryFolders(const char* folder, const char* extension, int depth);
// Appends the paths of the files and the folders below the folder, level by level, never through
// a link (links are listed as files). False when the walk could not finish: an enumeration failed
// or a folder lay at the depth limit; what was collected stays in the lists.
[[nodiscard]] bool CollectFolderTree(const std::string& folder, std::vector<std::string>* files,
                                     std::vector<std::string>* folders, int depth);

// Replaces the extension (after the last '.') when it equals `from` ignoring case; the dot stays.
void ReplaceExtension(std::string* path, const char* from, const char* to);
// Appends the non-empty components of the path; answers the vector's size afterwards.
int SplitPathComponents(const std::string& path, std::vector<std::string>* out);
// True when the path names no existing file, or a file on a disc volume.
bool IsMissingOrOnDisc(const char* path);
// Called when an install starts; nothing to do on this platform.
void StartInstallPlatformHook();

}  // namespace Corvanta::Installer
