// The install-folder sheet's rules about paths: the folder it starts in, and its verdict on a
// folder chosen (the status line and whether Install is enabled).
//
// Main thread (the folder check reads the installer state and symbols).
#pragma once
#include <cstdint>
#include <string>

namespace Corvanta::Frontend::Window {

// The joined path a folder is checked as has at most this many characters.
constexpr size_t kMaxFolderPathLength = 1023;

// The offered path without its last component when that component is exactly the appended
// folder's name ("Games/Demo" with "Demo" gives "Games/"); any other path, "Games/Demo Backup"
// among them, stays whole. Separators of either kind; the result is in '/' form.
std::string CutAppendedFolder(const std::string& path, const std::string& appended);

struct FolderVerdict {
  std::string fullPath;  // the chosen folder and the appended one joined ("" when too long)
  bool tooLong = false;  // the joined path exceeds kMaxFolderPathLength: refused, never cut
  int32_t code = 0;      // the folder check's code (InstalledProduct.h); 0 when too long
  bool installEnabled = false;
  std::string status;    // the sheet's status line
};

// Joins and checks the folder (InstallFolderCheck) against the space and the folder rule. The
// status is "{PathTooLong}" for a path too long, else "{Win32_PleaseChooseDirectory}" while the
// engine's folder choice is modal or the check passed, else the check's own text.
FolderVerdict ValidateFolder(const std::string& chosen, const std::string& appended, uint64_t requiredBytes,
                             int32_t rule, bool modalFolderChoice);

}  // namespace Corvanta::Frontend::Window
