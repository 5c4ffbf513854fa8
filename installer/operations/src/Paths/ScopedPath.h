// The full path of a file-list element: the scope path of its enclosing "source" or "target"
// element followed directly by the element's relative path, as the file list writes them.
//
// The relative path is outside input. Inside a scope it must stay in the scope folder, so that a
// product's file list can reach nothing outside the folder it was given (the user's desktop, home
// or documents folder among them). Outside every scope the path stands alone, as written; whether
// it may be used there (it must be absolute) is decided by the conflict manager.
#pragma once
#include <string>

#include "Corvanta/Installer/Status.h"

namespace Corvanta::Installer {

// Whether the relative path may name the scope folder itself.
enum class ScopeRoot {
  kAllowed,
  kRefused,  // for the deletion of a whole folder: the scope folder is not the element's to delete
};

// Sets *fullPath to scopePath followed directly by path (no separator inserted) and answers OK.
// Inside a scope (scopePath not empty) it answers ERROR (default action) and leaves *fullPath
// alone when the path's ".." components climb above the scope folder, and, with
// ScopeRoot::kRefused, when the path names the scope folder itself ("", ".", "Data\.."). Both '\'
// and '/' separate components, as they do once the path reaches the disk. `operation` names the
// caller at the end of the message ("DeleteFile::ConflictCheck").
[[nodiscard]] InstallerStatus JoinScopedPath(const std::string& scopePath, const std::string& path,
                                             const char* operation, std::string* fullPath,
                                             ScopeRoot root = ScopeRoot::kAllowed);

}  // namespace Corvanta::Installer
