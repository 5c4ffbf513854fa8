// The end of the installer's life: ShutdownInstaller stops sounds and pages, releases the file list,
// starts the follow-up program, writes the registry emulation back and lists the temporary data
// for deletion at exit; CollectFilesForDeletion is the directory-walk callback that lists a
// folder's contents.
//
// Main thread, once, while the application terminates. The application then deletes the
// delete-at-exit list (InstallerProcessDeleteAtExitList), which never follows a link.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/File.h"

namespace Corvanta::Installer {

// Stops sounds and page requests, cancels a replacement download, switches error records off,
// releases the file list, launches the launch-on-shutdown program (after waiting, for a bounded
// time, for its patcher process to end), clears the page and the caches, flushes the registry
// emulation and lists the temporary data folder for deletion at exit.
void ShutdownInstaller();

// One entry of a walk (File::EnumerateDirectory with links reported as files): a folder's contents
// are listed first, walked by this callback, then the entry itself goes on the delete-at-exit
// list. An entry whose path would not fit a path buffer is not listed. Always lets the walk go on.
uint8_t CollectFilesForDeletion(const File::DirEntry* entry);
// Lists everything below the folder (either form) and then the folder itself. The deletion enters
// no link on its way to a listed path, so the folder's path must hold none: give its real path.
void ListFolderForDeletion(const char* folder);

// The option `passthroughparams` without its '"' characters; "" when it was not given. The
// follow-up program receives it as its argument text: one argument per line.
std::string GetPassThroughParams();

// How long shutdown waits for the launch-on-shutdown process (the program's patcher) to end
// before it gives up the launch; it looks every 500 ms.
constexpr int64_t kDefaultLaunchWaitLimitMs = 300000;
void SetLaunchWaitLimitMs(int64_t limitMs);

}  // namespace Corvanta::Installer
