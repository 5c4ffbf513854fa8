// ConflictManager: the process-wide record of every path the file list touches, pass by pass.
//
// The conflict-checking phase registers what each path becomes in each pass; the record gives new
// objects temporary names, finds conflicts, drives the pre-creation, the commit and the rollback,
// and answers where a path lies on disk at a pass. Paths come in either separator form; keys and
// returned paths are in the installer's '\' form and compare without regard to letter case.
//
// One instance (Get). Records are owned by the map and never removed one by one (Reset erases all),
// so Object pointers and map entries stay valid until Reset. Every public operation takes the
// manager's recursive lock, so queries that insert records may come from any thread; a caller that
// walks the map itself (GetObjects) holds the lock through GetLock for as long as it walks.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "Corvanta/Lock.h"
#include "Corvanta/ThreadSafety.h"
#include "Corvanta/Using.h"

namespace Corvanta::Installer {

class ConflictManager {
 public:
  // What happens to a path in one pass.
  enum class ObjectState : int32_t {
    Absent = 0,          // nothing there, nothing made
    DeletedFile = 1,     // an existing file is deleted
    NewFile = 2,         // a file is made where nothing was
    ReplacedFile = 3,    // a new file replaces an existing one (or one deleted earlier in the pass)
    FolderOverFile = 4,  // a folder is made where a file was deleted earlier in the pass
    ExistingFile = 5,    // a file is there and stays
    DeletedFolder = 6,   // an existing folder is deleted
    NewFolder = 7,       // a folder is made where nothing was
    FileOverFolder = 8,  // a file is made where a folder was deleted earlier in the pass
    ExistingFolder = 9,  // a folder is there and stays
  };
  enum class ObjectType : uint32_t { None = 0, File = 1, Folder = 2 };

  struct PassEntry {
    ObjectState state = ObjectState::Absent;
    const UninstallInfo* uninstall = &UninstallInfo::kNormal;  // not owned
    bool created = false;  // the new object of this pass exists under its temporary name
    bool removed = false;  // the commit deleted the old object this pass replaces or deletes
    std::string name;      // the last path component on disk during this pass
  };

  struct Object {
    Object* parent = nullptr;  // the holding folder's record; null for a root record
    bool locked = false;       // an existing file that could not be opened for writing at first touch
    bool optional = true;      // cleared by a registration that is not optional, with its ancestors
    bool grantEveryone = true; // the last folder registration's flag; never makes anything writable by others
    std::vector<PassEntry> passes;  // index = pass number; entry 0 is the disk before the install
  };

  // Byte order with A-Z folded to lower case.
  struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using ObjectMap = std::map<std::string, Object, KeyLess>;
  using MapEntry = ObjectMap::value_type;
  // The result containers of CollectResults: final paths in key order with their rules.
  using PathRuleMap = std::map<std::string, const UninstallInfo*, KeyLess>;
  using PathSet = std::set<std::string, KeyLess>;

  // The type each state leaves before and after its pass, and the state the next pass starts from.
  static ObjectType TypeBefore(ObjectState state);
  static ObjectType TypeAfter(ObjectState state);
  static ObjectState CarriedState(ObjectState state);
  // States that make an object in their pass (and so carry a temporary name).
  static bool MakesObject(ObjectState state);

  static ConflictManager& Get();

  ConflictManager() = default;
  ConflictManager(const ConflictManager&) = delete;
  ConflictManager& operator=(const ConflictManager&) = delete;

  // ---- The record ------------------------------------------------------------------------------

  // The entry for the key (taken unchanged), recorded with its ancestors on first touch from what
  // lies on disk (a symbolic link is recorded as a file: it is the link that is replaced or
  // deleted, never its target), and extended to the pass.
  MapEntry& FindOrCreateObject(uint32_t pass, const std::string& key);
  // Appends carried entries until the object has one for the pass.
  void ExtendToPass(uint32_t pass, Object& object);
  // Gives the entry's last pass entry a name free on disk and among every record of the folder:
  // entry-0 name + suffix, else "<name>.%08x<suffix>" with Random32.
  void AssignTemporaryName(MapEntry& entry, const char* suffix);
  // The on-disk path ('\' form) of the object at the pass, built from the names at that pass.
  std::string BuildPathAtPass(uint32_t pass, const Object& object);

  // The queries: either separator, trailing separators removed; each records a path it has not seen.
  std::string GetPathAtPass(uint32_t pass, const char* path);
  // Pass 0: the argument unchanged.
  std::string GetPathBeforePass(uint32_t pass, const char* path);
  ObjectType GetObjectTypeAfterPass(uint32_t pass, const char* path);
  ObjectType GetObjectTypeBeforePass(uint32_t pass, const char* path);
  bool IsChangedInLaterPass(uint32_t pass, const char* path);
  bool IsCreatedFile(uint32_t pass, const char* path);
  // The pass whose made object the commit moves into place (the last pass that made one), or -1
  // when no pass made one.
  static int32_t LastMadePass(const Object& object);
  // Where the made object that the commit will move into place for the path lies now, and its
  // type; "" when the install makes nothing there. Unlike the queries above it records nothing.
  std::string GetObjectToPlace(const char* path, ObjectType* type);

  // Erases every record, and the adopted objects; a committed journal that EndCommit did not take
  // stays on disk for the next run's recovery.
  void Reset();

  // The objects (either form) that an earlier run of this install placed in a commit that the
  // recovery found unfinished, or finished while that run's work after it never ended. Until Reset
  // the registrations take them for the install's own: a file or folder registered over one is
  // not judged by the operation's conflict strategy (its user agreed to that run), and a folder
  // made by that run that a registration reaches is one this install makes again: it takes the
  // rule of the first such registration and is among the replaced folders of the results. What
  // lies inside an adopted folder is adopted with it: a new folder is placed with everything the
  // run made in it.
  void AdoptObjects(const std::vector<std::string>& paths);
  bool IsAdopted(const std::string& key);

  // The largest number of entries any record has, less one; 0 without records.
  uint32_t GetLastPass();
  // True when the key's object was a symbolic link at its first touch: it is replaced or deleted as
  // the link itself, and nothing below it is scanned or deleted.
  bool IsLink(const std::string& key);
  // For the commit, rollback and results, which walk the map in (reverse) key order.
  ObjectMap& GetObjects() REQUIRES(mutex_) { return objects_; }
  Lock::Mutex& GetLock() RETURN_CAPABILITY(mutex_) { return mutex_; }

  // ---- Registering changes (conflict-checking phase) -----------------------------------------
  // Each returns the merged result of its checks. An ERROR or CANCEL leaves the record as it was
  // before the call for the object itself (state, rule, temporary name).

  InstallerStatus AddFile(uint32_t pass, const char* path, const UninstallInfo* rule,
                          const ConflictResolution& resolution, bool optional);
  // For an optional file an ERROR or CANCEL becomes a WARNING without action.
  InstallerStatus AddFileOrWarn(uint32_t pass, const char* path, const UninstallInfo* rule,
                                const ConflictResolution& resolution, bool optional);
  InstallerStatus AddFolder(uint32_t pass, const char* path, const UninstallInfo* rule,
                            const ConflictResolution& resolution, bool optional, bool grantEveryone);
  InstallerStatus AddFolderOrWarn(uint32_t pass, const char* path, const UninstallInfo* rule,
                                  const ConflictResolution& resolution, bool optional, bool grantEveryone);
  // Registers the folder and every missing ancestor; *folder (when given) is the folder's entry.
  InstallerStatus CreateFoldersForPath(uint32_t pass, const std::string& folderPath, const UninstallInfo* rule,
                                       MapEntry** folder);
  InstallerStatus DeleteFile(uint32_t pass, const char* path);
  InstallerStatus DeleteFolder(uint32_t pass, const char* path);
  // *empty: nothing will lie in the folder after the pass. Registers no deletion.
  InstallerStatus IsFolderEmptyAtPass(uint32_t pass, const char* path, bool* empty);
  // Applies a folder's strategy to what is already in it (folderPath in '\' form).
  InstallerStatus ResolveConflictsAgainstFolderContents(uint32_t pass, const std::string& folderPath,
                                                        const ConflictResolution& resolution, bool warnAboutFolder);
  // Records everything on disk inside the folder, down to depth - 1 levels of folders.
  InstallerStatus FindObjectsRecursive(uint32_t pass, const std::string& folderPath, int32_t depth);

  // ---- Pre-creation, commit and rollback -----------------------------------------------------

  // Makes, pass by pass, every new object under its temporary name, listed first in a creation
  // record beside the install folder so that a run killed before its commit ended leaves nothing
  // the next run's recovery does not delete. False when it stopped at an error; the errors are
  // among collected.
  [[nodiscard]] bool CreateAllObjects(std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool CreateObjects(uint32_t pass, std::vector<InstallerStatus>& collected);
  // Moves every made object into place and deletes the old ones. True when every object that is
  // not optional was committed; a false commit has been undone as far as it could be. A true
  // commit keeps its journal, marked committed, until EndCommit.
  [[nodiscard]] bool ResolveConflicts(std::vector<InstallerStatus>& collected);
  // The run's work after a true commit is done (or has failed): the journal goes, or, when old
  // objects are left to delete, is marked ended and stays for the next run. Nothing without such a
  // commit. A journal that could not go is a WARNING among collected.
  void EndCommit(std::vector<InstallerStatus>& collected);
  void RemoveObjects(uint32_t pass, std::vector<InstallerStatus>& collected);
  // Deletes everything the pre-creation made that is still marked as made, newest pass first.
  void UncreateAllObjects(std::vector<InstallerStatus>& collected);
  void UncreateObjects(uint32_t pass, std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool MoveWithRetry(const std::string& from, const std::string& to);
  [[nodiscard]] bool DeleteWithRetry(const std::string& path);

  // ---- The data of the files a pass makes (executing phase) -----------------------------------
  // A file that a pass makes empty is committed only when the writers that began to fill it have
  // all finished. Any thread.

  // A writer of the file that the pass makes at the path begins. False when the file was left out
  // already: nothing may be written to it.
  [[nodiscard]] bool AwaitFileData(uint32_t pass, const char* path);
  // A writer that began has finished the file (which exists: a file left to it, it has made).
  void FileWritten(uint32_t pass, const char* path);

  // Files made by their writer. The pre-creation lists such a file in its creation record but
  // leaves it to its writer to make, at its temporary name, exclusively and once, so that the
  // file is opened once and the install thread makes none of them; the commit makes, empty, each
  // that no writer made. A file qualifies when the registration that made it is the only one of
  // its pass, its writer asked for it, and no later pass changes it.

  // The registration just made of the file at the path (conflict-checking phase) comes from a
  // writer that makes the file itself.
  void LeaveFileToWriter(uint32_t pass, const char* path);
  // Where the writer of the file the pass makes at the path writes it (GetPathAtPass), and
  // whether the writer is to make it there: true once, until FileMade or FileWritten says it did.
  std::string GetFileToWrite(uint32_t pass, const char* path, bool* make);
  // The writer made the file left to it and has not finished it (a discarded, abandoned or
  // failed file): the rollback or a withdrawal deletes it.
  void FileMade(uint32_t pass, const char* path);
  // Every file of a pass whose writers began and did not all finish is left out, as a refused
  // registration is: its temporary goes, its record is as before the registration (what stood
  // there stays, nothing is placed, the results do not list it), and a WARNING naming it goes to
  // the install log. Call while no writer runs.
  void WithdrawUnwrittenFiles();
  // One WARNING for every file left out since the record was reset, in the order left out.
  std::vector<InstallerStatus> GetWithdrawals();

  // ---- Results ---------------------------------------------------------------------------------

  // The net plan of the record, path by path. Reads only; the same container may be passed twice.
  void CollectResults(PathRuleMap& installedFiles, PathRuleMap& replacedFiles, PathSet& deletedFiles,
                      PathRuleMap& installedFolders, PathRuleMap& replacedFolders, PathSet& deletedFolders);
  // Appends the install report to the install log.
  void WriteReport();

 private:
  // A name in one folder, compared without regard to letter case.
  struct NameInFolder {
    const Object* folder;
    std::string name;
  };
  struct NameInFolderLess {
    bool operator()(const NameInFolder& a, const NameInFolder& b) const;
  };

  // Sets the optional flag false on the object and every ancestor.
  static void ClearOptional(Object& object);
  // An ERROR when the folder holding the key had, on disk, another name that differs from the
  // key's last component only in letter case.
  InstallerStatus CheckCasePair(const std::string& key) REQUIRES(mutex_);
  // The names of the folder (the key of an existing folder) that occur on disk in more than one
  // letter case, listed once per folder.
  const PathSet& CaseDuplicatesOf(const std::string& folderKey) REQUIRES(mutex_);
  bool IsTemporaryNameTaken(const MapEntry& entry, const std::string& folder, const std::string& candidate)
      REQUIRES(mutex_);
  std::string RandomTemporaryName(const MapEntry& entry, const std::string& folder, const char* suffix)
      REQUIRES(mutex_);
  // The entry of the pass back to what it was before a failed registration, with the temporary
  // name that registration gave released.
  void RestoreEntry(MapEntry& entry, uint32_t pass, const PassEntry& before) REQUIRES(mutex_);
  // ERROR for a key inside the install folder that is a symbolic link to a folder outside it:
  // what a registration would write, replace or delete through it lies beyond the install's rules.
  InstallerStatus CheckLinkOnTheWay(const std::string& key);
  // The same for every folder above the key.
  InstallerStatus CheckLinksAbove(const std::string& key);
  // Gives every object that a pass makes inside a folder made by the same pass (and left alone by
  // every other pass, as is the folder) its final name inside the folder's temporary name, so that
  // the commit places the folder with everything in it by one rename. Before the pre-creation.
  void NameObjectsInNewFolders() REQUIRES(mutex_);
  // The key is adopted, or lies inside an adopted folder.
  bool IsAdoptedKey(const std::string& key) const REQUIRES(mutex_);
  // Forgets the entry's hold on a temporary name that none of its pass entries uses any more.
  void ReleaseTemporaryName(MapEntry& entry, const std::string& name) REQUIRES(mutex_);
  // What a file registration that made a file found, and the writers of the file's data.
  struct MadeFile {
    MapEntry* entry;
    PassEntry before;  // the pass entry before the registration: what a withdrawal restores
    uint32_t awaited = 0;
    uint32_t written = 0;
    bool withdrawn = false;
    uint32_t registrations = 0;  // that found the file made in the pass, the first included
    bool writerMakes = false;    // LeaveFileToWriter after the first and only one
    // Listed and marked created by the pre-creation, left to its writer: nothing of it is on disk
    // yet, so the rollback and a withdrawal have nothing to delete.
    bool pending = false;
  };
  // The made file of the pass at the path; null when no registration made one there.
  MadeFile* FindMadeFile(uint32_t pass, const char* path) REQUIRES(mutex_);
  // Files that the pre-creation leaves to their writers (see LeaveFileToWriter).
  bool IsLeftToWriter(uint32_t pass, const MadeFile& made) const REQUIRES(mutex_);
  // The file left to its writer is on disk now.
  void MarkMade(uint32_t pass, MadeFile& made) REQUIRES(mutex_);
  // Before the commit: every file left to a writer that none made is made empty, as the
  // pre-creation would have. False when one that is not optional could not be.
  [[nodiscard]] bool MakeFilesNoWriterMade(std::vector<InstallerStatus>& collected) REQUIRES(mutex_);
  // Takes the made file back out of the record and off the disk.
  void Withdraw(uint32_t pass, MadeFile& made) REQUIRES(mutex_);
  // A record is born under a name that another record holds as its temporary name: that one
  // gets a fresh name, as long as nothing was made under the old one.
  void MoveTemporaryNameAside(const Object* folder, const std::string& name, const Object* newcomer)
      REQUIRES(mutex_);

  Using::GlobalUse use_{"Corvanta::Using::GlobalUse"};  // dropped after the records are freed
  Lock::Mutex mutex_;
  ObjectMap objects_ GUARDED_BY(mutex_);
  // Every temporary name given, with the record that holds it.
  std::map<NameInFolder, MapEntry*, NameInFolderLess> temporaryNames_ GUARDED_BY(mutex_);
  std::map<std::string, PathSet, KeyLess> caseDuplicates_ GUARDED_BY(mutex_);
  PathSet links_ GUARDED_BY(mutex_);  // keys that were symbolic links at their first touch
  // While a folder registration runs: the contents it marked as deleted, to be unmarked when it fails.
  struct MarkedEntry {
    Object* object;
    uint32_t pass;
    ObjectState state;
  };
  std::vector<MarkedEntry>* markedContents_ GUARDED_BY(mutex_) = nullptr;
  // Every file a registration made, by its record and pass.
  std::map<std::pair<const Object*, uint32_t>, MadeFile> madeFiles_ GUARDED_BY(mutex_);
  std::vector<InstallerStatus> withdrawals_ GUARDED_BY(mutex_);
  // The creation record of the objects the last pre-creation made, until a commit or a rollback
  // ends with nothing of them left to delete; "" when there is none.
  std::string creationRecord_ GUARDED_BY(mutex_);
  // The journal of the last true commit until EndCommit, and whether old objects were left to delete.
  std::string committedJournal_ GUARDED_BY(mutex_);
  bool oldObjectsLeft_ GUARDED_BY(mutex_) = false;
  // A commit that stopped could not be undone whole: its journal stays, and so does the creation
  // record, which alone lists what was made inside a new folder that its move carried.
  bool undoLeftJournal_ GUARDED_BY(mutex_) = false;
  PathSet adopted_ GUARDED_BY(mutex_);
  PathSet claimed_ GUARDED_BY(mutex_);  // adopted folders that a registration of this run made its own
};

// OK for an absolute path, else an ERROR naming it.
InstallerStatus IsAbsolutePath(const char* path);

}  // namespace Corvanta::Installer
