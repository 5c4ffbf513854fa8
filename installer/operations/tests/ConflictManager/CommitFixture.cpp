/*
 * Builds a user's folder tree on disk, runs a fixed install over it through the ConflictManager
 * and reduces the result to a map that tests compare with a computed one. Registration comes
 * first, then the install, which creates, writes and commits or rolls back; a sweep and a snapshot
 * may follow. The manager, the retry settings and the installer state are shared by the whole
 * process, so set-up and tear-down both reset them. The expected maps are worked out from the same
 * tables and text rules that fill the tree, so a file added in one place must be added in the
 * others.
 */
#include "ConflictManager/CommitFixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Corvanta/Crypto.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Test/ConflictManagerTesting.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Platform/FinderInfo.h"

namespace Corvanta::Installer::Test {
namespace {

// Global because the sleep hook is a plain function and can't carry the fixture with it. Set for
// the length of one test, null otherwise.
Corvanta::Test::FakeClock* theClock = nullptr;

// A retry's pause costs no real time: the fake clock moves on by it.
void FakeSleep(uint32_t ms) {
  if (theClock) theClock->AdvanceMs(ms);
}

std::string Sha1Of(const std::string& bytes) {
  uint8_t digest[20];
  Crypto::Sha1Digest(digest, bytes.data(), bytes.size());
  return "sha1:" + StringToHex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Adds everything below a folder to the map, keyed by the path relative to root. It holds kinds,
// bytes and link targets, but no modes or times. A folder that can't be opened adds nothing below
// itself.
void Walk(const std::string& root, const std::string& relative, Snapshot* out) {
  std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  // Closed before the recursion, so deep trees don't hold one open handle per level.
  closedir(dir);
  for (const std::string& name : names) {
    std::string child = relative.empty() ? name : relative + "/" + name;
    std::string path = root + "/" + child;
    struct stat st;
    // lstat, not stat: the link to outside must be recorded as a link. Followed, it would be
    // walked as a folder and keep.txt would turn up a second time.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      // readlink adds no terminating NUL, so the string is built from the returned length; a
      // failure gives an empty target.
      ssize_t n = readlink(path.c_str(), target, sizeof target);
      (*out)[child] = "link:" + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      (*out)[child] = "folder";
      Walk(root, child, out);
    } else {
      (*out)[child] = Sha1Of(Corvanta::Test::TempDir::ReadFile(path));
    }
  }
}

// The files the install writes, with the last pass that writes each.
struct Written {
  const char* relative;
  uint32_t pass;
};
// WriteNewFiles goes through this table in order. a.txt is registered for passes 1 and 2 but
// written once, for pass 2.
constexpr Written kWritten[] = {
    {"install/a.txt", 2}, {"install/new.txt", 1}, {"install/newdir/n.txt", 1},
    {"install/x", 1},     {"install/sub/c.txt", 1}, {"install/swap", 1},
};

// Sidecars of the user's files: c.txt's resource fork, replaced by the install's, and b.txt's
// Finder information, deleted with it.
constexpr const char* kUserSidecars[] = {"install/sub/.c.txt.rsrc", "install/.b.txt.finderinfo"};
// The files whose resource fork the install writes.
constexpr const char* kForks[] = {"install/a.txt", "install/sub/c.txt"};

std::string ForkBytes(const std::string& relative) { return "the new resource fork of " + relative; }

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed after a short write too, and so that a failure
  // to flush the buffer counts.
  return std::fclose(file) == 0 && ok;
}

// Two writes let a fault hit the second one and leave half a file. For the 6019 bytes of
// install/a.txt the parts are 3009 and 3010 bytes.
bool WriteInTwoParts(const std::string& path, const std::string& bytes, bool make) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), make ? File::kModeCreateNewWrite : File::kModeReadWriteExisting, &handle)) return false;
  size_t half = bytes.size() / 2;
  uint32_t first = uint32_t(half), second = uint32_t(bytes.size() - half);
  // The count goes in by pointer and is compared afterwards, so a short write fails even when the
  // call reports success.
  bool ok = File::Write(handle, bytes.data(), &first) && first == half &&
            File::Write(handle, bytes.data() + half, &second) && second == bytes.size() - half;
  return File::Close(handle) && ok;
}

}  // namespace

void CommitFixture::SetUp() {
  theClock = &clock;
  Testing::SetRetrySleep(FakeSleep);
  Testing::ResetRetryLimits();
  ConflictManager::Get().Reset();
  GetInstallLog().ClearInstallLog();
  GetInstallerState().installFolder = Key("install");
  MakeUserTree();
}

void CommitFixture::TearDown() {
  ConflictManager::Get().Reset();
  GetInstallerState().installFolder.clear();
  Testing::SetRetrySleep(nullptr);
  Testing::ResetRetryLimits();
  theClock = nullptr;
}

std::string CommitFixture::Key(const std::string& relative) const { return PathToWindows(temp.Join(relative)); }

// The dot, the install folder's name and the suffix, beside that folder: the place where recovery
// looks for it.
std::string CommitFixture::JournalPath() const { return temp.Join(".install.CommitJournal"); }

// Each file's text contains its own path, so two files that change places show as changed.
// Case.txt and case.txt need a file system that tells them apart.
void CommitFixture::MakeUserTree() const {
  for (const char* folder : {"install/sub", "install/old/deep", "install/swap", "outside"}) temp.MakeFolder(folder);
  for (const char* file : {"install/a.txt", "install/b.txt", "install/ro.txt", "install/x", "install/x.temp",
                           "install/x.Trash", "install/Case.txt", "install/case.txt", "install/sub/c.txt",
                           "install/sub/d.txt", "install/old/o1.txt", "install/old/deep/o2.txt", "install/swap/s.txt",
                           "outside/keep.txt"})
    temp.WriteFile(file, std::string("the user's ") + file);
  for (const char* sidecar : kUserSidecars) temp.WriteFile(sidecar, std::string("the user's ") + sidecar);
  // Made read-only after its text is written, as it could not ordinarily be opened for writing
  // afterwards.
  EXPECT_EQ(chmod(temp.Join("install/ro.txt").c_str(), 0444), 0);
  EXPECT_EQ(symlink(temp.Join("outside").c_str(), temp.Join("install/link").c_str()), 0);
}

// Starts at the test's folder, not at install, so a journal left behind or a change in outside
// shows as well.
Snapshot CommitFixture::Take() const {
  Snapshot snapshot;
  Walk(temp.Path(), "", &snapshot);
  return snapshot;
}

Snapshot CommitFixture::OldState() const {
  Snapshot state;
  for (const char* folder : {"install", "install/sub", "install/old", "install/old/deep", "install/swap", "outside"})
    state[folder] = "folder";
  for (const char* file : {"install/a.txt", "install/b.txt", "install/ro.txt", "install/x", "install/x.temp",
                           "install/x.Trash", "install/Case.txt", "install/case.txt", "install/sub/c.txt",
                           "install/sub/d.txt", "install/old/o1.txt", "install/old/deep/o2.txt", "install/swap/s.txt",
                           "outside/keep.txt"})
    state[file] = Sha1Of(std::string("the user's ") + file);
  for (const char* sidecar : kUserSidecars) state[sidecar] = Sha1Of(std::string("the user's ") + sidecar);
  state["install/link"] = "link:" + temp.Join("outside");
  return state;
}

// swap goes from "folder" to a sum by being overwritten in the map; only s.txt in it is erased.
// The user's x.temp and x.Trash stay, and so does outside/keep.txt, since deleting the link must
// not reach its target.
Snapshot CommitFixture::NewState() const {
  Snapshot state = OldState();
  for (const char* gone : {"install/b.txt", "install/old", "install/old/o1.txt", "install/old/deep",
                           "install/old/deep/o2.txt", "install/link", "install/swap/s.txt", "install/.b.txt.finderinfo"})
    state.erase(gone);
  state["install/newdir"] = "folder";
  for (const Written& file : kWritten) state[file.relative] = Sha1Of(NewBytes(file.relative));
  for (const char* file : kForks) state[Platform::ResourceForkPath(file)] = Sha1Of(ForkBytes(file));
  return state;
}

std::string CommitFixture::NewBytes(const std::string& relative) {
  std::string bytes;
  for (int i = 0; bytes.size() < 6000; ++i) bytes += "new " + relative + " line " + std::to_string(i) + "\n";
  return bytes;
}

// Order matters here: newdir comes before the file in it, and the folder swap is deleted before a
// file of that name is added.
void CommitFixture::Register() const {
  ConflictManager& manager = ConflictManager::Get();
  const ConflictResolution& replace = ConflictResolution::kReplace;
  const UninstallInfo* rule = &UninstallInfo::kNormal;
  std::vector<InstallerStatus> results = {
      manager.AddFile(1, Key("install/a.txt").c_str(), rule, replace, false),
      manager.AddFile(1, Key("install/new.txt").c_str(), rule, replace, false),
      manager.AddFolder(1, Key("install/newdir").c_str(), rule, replace, false, true),
      manager.AddFile(1, Key("install/newdir/n.txt").c_str(), rule, replace, false),
      manager.AddFile(1, Key("install/x").c_str(), rule, replace, false),
      manager.AddFile(1, Key("install/sub/c.txt").c_str(), rule, replace, false),
      manager.DeleteFile(1, Key("install/b.txt").c_str()),
      manager.DeleteFolder(1, Key("install/old").c_str()),
      manager.DeleteFolder(1, Key("install/link").c_str()),
      manager.DeleteFolder(1, Key("install/swap").c_str()),
      manager.AddFile(1, Key("install/swap").c_str(), rule, replace, false),
      manager.AddFile(2, Key("install/a.txt").c_str(), rule, replace, false),
  };
  for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kError) << result.message;
  if (writersMakeFiles)
    for (const Written& file : kWritten) manager.LeaveFileToWriter(file.pass, Key(file.relative).c_str());
}

// Each stage runs only if the ones before it succeeded. An error among the creation results stops
// the install even when the call itself returned true. A failed commit is rolled back like a
// failed write, and EndCommit runs either way.
CommitFixture::Outcome CommitFixture::Install() const {
  ConflictManager& manager = ConflictManager::Get();
  Outcome outcome;
  bool ok = manager.CreateAllObjects(outcome.results);
  for (const InstallerStatus& result : outcome.results) ok = ok && result.level < InstallerStatus::kError;
  ok = ok && WriteNewFiles();
  outcome.committed = ok && manager.ResolveConflicts(outcome.results);
  if (!outcome.committed) manager.UncreateAllObjects(outcome.results);
  manager.EndCommit(outcome.results);
  return outcome;
}

bool CommitFixture::WriteNewFiles() const {
  ConflictManager& manager = ConflictManager::Get();
  for (const Written& file : kWritten) {
    bool make = false;
    const std::string key = Key(file.relative);
    // The manager decides where the bytes go and sets make when the writer has to create the file
    // itself; such a file is reported back once its bytes are complete.
    const std::string path = PathToPosix(manager.GetFileToWrite(file.pass, key.c_str(), &make));
    if (!WriteInTwoParts(path, NewBytes(file.relative), make)) return false;
    if (make) manager.FileWritten(file.pass, key.c_str());
    // The fork is written beside the path the manager gave, not beside the final name.
    for (const char* fork : kForks)
      if (std::string(fork) == file.relative && !WriteWhole(Platform::ResourceForkPath(path), ForkBytes(fork)))
        return false;
  }
  return true;
}

// Results are dropped because the tests judge the tree. A sweep that took the user's own x.temp or
// x.Trash would show as missing entries.
void CommitFixture::Sweep() const {
  for (const char* extension : {"temp", "Temporary", "Trash"})
    (void)DeleteTemporaryFolders(Key("install").c_str(), extension, 6);
}

// The names are collected before anything is removed, since deleting while readdir runs may skip
// entries. A leftover journal goes too, so the next round can't recover from it.
void CommitFixture::Restart() const {
  ConflictManager::Get().Reset();
  DIR* dir = opendir(temp.c_str());
  std::vector<std::string> names;
  while (const dirent* entry = dir ? readdir(dir) : nullptr)
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  if (dir) closedir(dir);
  for (const std::string& name : names) Corvanta::Test::TempDir::RemoveTree(temp.Join(name));
  MakeUserTree();
}

// Empty when both maps agree. The first loop finds extra and changed entries, the second those
// that are missing.
std::string Differences(const Snapshot& actual, const Snapshot& expected) {
  std::string text;
  for (const auto& [path, value] : actual) {
    auto it = expected.find(path);
    if (it == expected.end())
      text += "  extra " + path + ": " + value + "\n";
    else if (it->second != value)
      text += "  changed " + path + "\n";
  }
  for (const auto& [path, value] : expected)
    if (!actual.count(path)) text += "  missing " + path + "\n";
  return text;
}

}  // namespace Corvanta::Installer::Test
