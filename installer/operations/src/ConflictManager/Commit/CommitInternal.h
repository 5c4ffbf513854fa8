// Shared pieces of the pre-creation, the commit, the rollback and the recovery of a commit.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvanta::Installer::Commit {

// What lies at the path, without following a link (a link counts as a file, so that it is the
// link that is moved or deleted): File::kTypeNone, kTypeFile or kTypeDirectory.
uint32_t TypeNoFollow(const std::string& path);
inline bool Exists(const std::string& path) { return TypeNoFollow(path) != 0; }

// The identity of what lies at the path (not following a link); false when nothing does.
bool GetIdentity(const std::string& path, uint64_t* device, uint64_t* inode);
// Something lies at the path and it is the object of that identity (never for identity 0).
bool Holds(const std::string& path, uint64_t device, uint64_t inode);

// A folder (not a link) with nothing in it.
bool IsEmptyFolder(const std::string& path);

// The path up to its last separator ('\' or '/'), without it; "" when it has none.
std::string ParentOf(const std::string& path);

// Brings the data of the files to the disk before they are renamed into place: one syncfs of
// each volume they lie on, or fdatasync of each file (fsync of each folder: its entries) of a
// volume where syncfs fails. False (with an error record) when some data could not be flushed.
[[nodiscard]] bool FlushData(const std::vector<std::string>& files);
// The folders whose entries the moves (in the order made, either separator form) changed, where
// they lie after the last move: a folder that a later move renamed is given by its new name.
std::vector<std::string> ChangedFolders(const std::vector<std::pair<std::string, std::string>>& moves);
// fsync of each folder, so that the renames and deletions in it survive a power failure. Every
// folder is tried; false (with an error record) when one could not be flushed.
[[nodiscard]] bool FlushFolders(const std::vector<std::string>& folders);

// Before a move is done again or undone: a move cut short, or one whose object could not follow
// its sidecars, may have left sidecars at `to` while the object stays at `from`; they go back to
// it. False when such a sidecar could not be moved.
[[nodiscard]] bool SettleSidecars(const std::string& from, const std::string& to);

// While the commit places its objects: the folders that held no hidden name (none that begins
// with '.', as every sidecar's does) when the placing began. Each move of the placing stays in
// one folder (temporary, final and trash names are siblings), so it brings such a folder no
// sidecar, and a move inside one looks up none. The folders are listed once; a folder that
// cannot be listed is not among them. They are dropped with the scope, so that every other move
// looks its sidecars up as before.
class SidecarFreeFolders {
 public:
  explicit SidecarFreeFolders(const std::vector<std::string>& folders);
  ~SidecarFreeFolders();
  SidecarFreeFolders(const SidecarFreeFolders&) = delete;
  SidecarFreeFolders& operator=(const SidecarFreeFolders&) = delete;
};
// The posix folder is one of them.
bool IsSidecarFree(const std::string& posixFolder);

// The retry operations' pause; the tests replace it so that a retry loop costs no real time.
using SleepFunction = void (*)(uint32_t ms);
SleepFunction GetRetrySleep();

// True after a commit succeeded and until the next pre-creation: past the point of no return,
// the rollback leaves the committed objects alone.
bool IsCommitted();
void SetCommitted(bool committed);

}  // namespace Corvanta::Installer::Commit
