// File-system utilities: tree deletion, parent folders, preallocation.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"

namespace Corvanta::File {
namespace {
using Corvanta::Test::TempDir;

// Each test works in the temporary folder `temp` from the base class. BuildTree lays out the tree
// used by the first two tests, which prove containment by reading back a file kept beside the
// tree.
class FileUtilitiesTest : public Corvanta::Test::TempDirTest {
 protected:
  // tree/ with files, a read-only file, nested folders, and links to things outside the tree.
  std::string BuildTree() {
    std::string tree = temp.MakeFolder("tree/a/b");
    temp.MakeFolder("outside");
    temp.WriteFile("outside/keep", "keep");
    temp.WriteFile("tree/f", "1");
    temp.WriteFile("tree/a/g", "2");
    // Mode 0444 on a file does not stop its deletion on POSIX systems, where the write permission
    // of the folder decides. That is why the contents test can pass false for clearing read-only
    // and still expect this file to go.
    std::string readOnly = temp.WriteFile("tree/a/b/ro", "3");
    ::chmod(readOnly.c_str(), 0444);
    // One link leads to a folder and sits a level down, the other leads to a file and sits at the
    // top. A walk that entered linkToFolder as if it were a folder would delete outside/keep.
    EXPECT_EQ(::symlink(temp.Join("outside").c_str(), temp.Join("tree/a/linkToFolder").c_str()), 0);
    EXPECT_EQ(::symlink(temp.Join("outside/keep").c_str(), temp.Join("tree/linkToFile").c_str()), 0);
    return temp.Join("tree");
  }
};

TEST_F(FileUtilitiesTest, DeletingATreeRemovesLinksButNeverWhatTheyPointTo) {
  std::string tree = BuildTree();
  EXPECT_TRUE(DeleteDirectoryTree(tree.c_str(), true));
  EXPECT_FALSE(TempDir::Exists(tree));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/keep")), "keep");
}

TEST_F(FileUtilitiesTest, ContentsGoAndTheFolderStays) {
  std::string tree = BuildTree();
  // The trailing slash must be accepted as naming the same folder, which itself has to survive.
  EXPECT_TRUE(DeleteDirectoryContents((tree + "/").c_str(), false));
  EXPECT_TRUE(IsDirectory(tree.c_str()));
  EXPECT_FALSE(TempDir::Exists(tree + "/f"));
  EXPECT_FALSE(TempDir::Exists(tree + "/a"));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/keep")), "keep");
  // A plain file and a missing path both have to answer false rather than count as an already
  // empty folder.
  EXPECT_FALSE(DeleteDirectoryContents(temp.WriteFile("plain", "").c_str(), false));
  EXPECT_FALSE(DeleteDirectoryContents(temp.Join("none").c_str(), false));
}

// The two calls treat a link differently: emptying refuses it, since the contents would be those
// of the target, while tree deletion removes the link itself. The refusal is checked first because
// the second call takes the link away.
TEST_F(FileUtilitiesTest, ATreeGivenAsALinkIsRemovedAsALink) {
  std::string link = temp.Join("linkToOutside");
  temp.MakeFolder("outside");
  temp.WriteFile("outside/keep", "keep");
  ASSERT_EQ(::symlink(temp.Join("outside").c_str(), link.c_str()), 0);
  EXPECT_FALSE(DeleteDirectoryContents(link.c_str(), false));
  // With a slash at the end, POSIX path lookup follows the link to the folder, so the slash must
  // not decide what gets deleted here.
  EXPECT_TRUE(DeleteDirectoryTree((link + "/").c_str(), false));
  EXPECT_FALSE(TempDir::Exists(link));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/keep")), "keep");
}

TEST_F(FileUtilitiesTest, WhatCannotBeDeletedStaysWithItsFoldersAndTheRestGoes) {
  // As nobody: the tree is nobody's, except one folder of root's with a file in it.
  ::chmod(temp.c_str(), 0777);
  std::string tree = temp.MakeFolder("tree");
  std::string rootsFolder = temp.MakeFolder("tree/roots");
  temp.WriteFile("tree/roots/stuck", "x");
  temp.WriteFile("tree/other", "y");
  temp.MakeFolder("tree/sub");
  temp.WriteFile("tree/sub/z", "z");
  struct passwd* nobody = ::getpwnam("nobody");
  // Only root can give files to another user and then run as that user, and the account may not
  // exist at all, so the lookup is checked before `nobody` is dereferenced.
  if (!nobody || ::geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
  // tree/roots and its file are left out on purpose. They stay root's, so with mode 0755 nobody
  // cannot unlink "stuck", and the folders above it then cannot be removed because they are not
  // empty.
  for (const char* p : {"tree", "tree/other", "tree/sub", "tree/sub/z"})
    ASSERT_EQ(::chown(temp.Join(p).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ::chmod(rootsFolder.c_str(), 0755);
  // The lambda turns success into 1, so the expected 0 means the deletion reported failure. The
  // checks below show that one stuck entry does not keep its siblings from going.
  int result = FileTest::RunAsNobody([&] { return DeleteDirectoryTree(tree.c_str(), false) ? 1 : 0; });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(TempDir::Exists(temp.Join("tree/roots/stuck")));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree/other")));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree/sub")));
}

TEST_F(FileUtilitiesTest, ClearingReadOnlyLetsTheOwnerEmptyReadOnlyFolders) {
  // On this system a folder's write permission decides whether its entries can be deleted.
  ::chmod(temp.c_str(), 0777);
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody || ::geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
  // Builds two trees alike in all but name, so the clearing flag is the only difference between
  // the two deletions. The empty string in the loop stands for the tree folder itself, so nobody
  // owns all three levels and may change their modes.
  auto build = [&](const std::string& name) {
    std::string tree = temp.MakeFolder(name + "/locked");
    temp.WriteFile(name + "/locked/ro", "x");
    for (const char* p : {"", "/locked", "/locked/ro"})
      EXPECT_EQ(::chown((temp.Join(name) + p).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ::chmod(temp.Join(name + "/locked/ro").c_str(), 0444);
    ::chmod(tree.c_str(), 0555);
    return temp.Join(name);
  };
  std::string kept = build("kept"), cleared = build("cleared");
  // Run as nobody because root ignores these permission bits and would delete both trees. The
  // result tells which half went wrong: 1 means the locked tree was deleted without clearing, 2
  // means clearing did not help, and 0 means both behaved.
  int result = FileTest::RunAsNobody([&] {
    if (DeleteDirectoryTree(kept.c_str(), false)) return 1;
    if (!DeleteDirectoryTree(cleared.c_str(), true)) return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(TempDir::Exists(kept + "/locked/ro"));
  EXPECT_FALSE(TempDir::Exists(cleared));
}

TEST_F(FileUtilitiesTest, EnsureParentDirectory) {
  // Used here only to count requests by operation; no fault is set.
  Corvanta::Test::FaultInjection faults;
  EXPECT_TRUE(EnsureParentDirectory("bare-name"));
  EXPECT_EQ(faults.Calls(kOpFileType) + faults.Calls(kOpCreateDirectory), 0u);  // no request at all
  std::string file = temp.Join("x/y/z/file");
  EXPECT_TRUE(EnsureParentDirectory(file.c_str()));
  EXPECT_TRUE(IsDirectory(temp.Join("x/y/z").c_str()));
  // x, y and z are all missing, yet a single create request is counted, so one request has to
  // cover the whole chain of parents.
  EXPECT_EQ(faults.Calls(kOpCreateDirectory), 1u);
  EXPECT_TRUE(EnsureParentDirectory(file.c_str()));
  EXPECT_EQ(faults.Calls(kOpCreateDirectory), 1u);  // existing: nothing made
  temp.WriteFile("plain", "");
  // "plain" is a file, so no folder can be made below it and the call must fail.
  EXPECT_FALSE(EnsureParentDirectory(temp.Join("plain/sub/file").c_str()));
}

// A progress callback that counts its calls through `context` and answers 0, which asks the
// preallocation to stop.
uint8_t StopAfterFirstBlock(uint64_t, void* context) {
  ++*static_cast<int*>(context);
  return 0;
}

// The three parts share one handle, so each starts from the size the last one left: 2,500,000,
// then 1,000, then growth from there.
TEST_F(FileUtilitiesTest, PreallocateSlowGrowsCutsAndCancels) {
  std::string file = temp.Join("p");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
  PreallocateParams params{};
  // Not a multiple of the block size: two blocks of 1,000,000 leave 500,000, and the size check
  // below fails if the last block is rounded up.
  params.size = 2500000;
  params.blockSize = 10;  // clamped up to 1,000,000
  EXPECT_TRUE(PreallocateSlow(handle, &params));
  EXPECT_EQ(params.status, kPreallocateWritten);
  EXPECT_EQ(GetInfoPointer(handle)->size, 2500000u);

  params = PreallocateParams{};
  params.size = 1000;
  EXPECT_TRUE(PreallocateSlow(handle, &params));  // larger: cut down
  EXPECT_EQ(params.status, kPreallocateWritten);
  EXPECT_EQ(GetInfoPointer(handle)->size, 1000u);

  int calls = 0;
  params = PreallocateParams{};
  params.size = 5000000;
  params.blockSize = 1000000;
  params.progress = StopAfterFirstBlock;
  params.context = &calls;
  EXPECT_FALSE(PreallocateSlow(handle, &params));
  EXPECT_EQ(params.status, kPreallocateCancelled);
  EXPECT_EQ(calls, 1);
  // The 1,000 bytes from before plus one block of 1,000,000. The callback runs after a block is
  // written, and cancelling leaves the file as far grown as it got.
  EXPECT_EQ(GetInfoPointer(handle)->size, 1001000u);
  EXPECT_EQ(Error::GetLastError(), Error::kNotSupported);
  EXPECT_TRUE(Close(handle));
}

// Fails the information request without handing it to the layer below, so no size is ever
// answered.
uint8_t FailInformation(Layer*, Request*) { return 0; }
LayerTable MakeInfoFailer() {
  LayerTable table{};
  // Slots are indexed by the operation's value divided by four; the other slots stay null.
  table.slots[kOpInfo / 4] = FailInformation;
  return table;
}
const LayerTable kInfoFailer = MakeInfoFailer();

// The file holds 5,000 bytes and 100 are asked for. If a failed query were taken as "larger than
// wanted", the file would be cut to 100 and lose data.
TEST_F(FileUtilitiesTest, AFailedSizeQueryNeverCountsAsLarger) {
  std::string file = temp.WriteFile("p", std::string(5000, 'x'));
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadWriteExisting, &handle));
  // Pushed only after the open has succeeded, so that the preallocation is what meets the failing
  // layer. It comes off again before the size is read back, or that check would meet it too.
  ASSERT_TRUE(PushLayer(GetStack(), &kInfoFailer));
  PreallocateParams params{};
  params.size = 100;
  EXPECT_FALSE(PreallocateSlow(handle, &params));
  EXPECT_TRUE(PopLayer(&kInfoFailer));
  EXPECT_EQ(GetInfoPointer(handle)->size, 5000u);  // not cut
  EXPECT_TRUE(Close(handle));
}

TEST_F(FileUtilitiesTest, PreallocateSlowReportsAFullDisk) {
  std::string file = temp.Join("p");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
  {
    // The inner scope ends the simulated full disk before the handle is closed.
    Corvanta::Test::FaultInjection faults;
    faults.SetDiskFull(true);
    PreallocateParams params{};
    params.size = 3000000;
    EXPECT_FALSE(PreallocateSlow(handle, &params));
    EXPECT_EQ(Error::GetLastError(), Error::kNotSupported);
    std::vector<Error::RecordCopy> records;
    Error::CollectRecords(Error::GetRecords(), Error::kCategoryFile, &records);
    // Stops the test before the two elements below are read from a list that is too short. The
    // outer step's record comes first and its cause second, so the caller sees kNotSupported while
    // ENOSPC stays readable behind it.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].text, "PreallocateSlow - filewrite - " + file);
    EXPECT_EQ(records[1].code, Error::kSystemErrorBase + ENOSPC);
  }
  EXPECT_TRUE(Close(handle));
}

TEST_F(FileUtilitiesTest, PreallocateFastReservesAndSetsTheSize) {
  std::string file = temp.WriteFile("p", std::string(10, 'x'));
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadWriteExisting, &handle));
  PreallocateParams params{};
  params.size = 4 * 1024 * 1024;
  // Only EOPNOTSUPP excuses a failure; with any other error the check fails before the skip.
  if (!PreallocateFast(handle, &params)) {
    EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EOPNOTSUPP);
    GTEST_SKIP() << "this file system cannot preallocate";
  }
  EXPECT_EQ(params.status, kPreallocateFast);
  EXPECT_EQ(GetInfoPointer(handle)->size, 4u * 1024 * 1024);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so 4 MiB needs at least 8,192 of them. A sparse file
  // would show the right size but fewer blocks.
  EXPECT_GE(uint64_t(st.st_blocks) * 512, 4u * 1024 * 1024);  // really reserved
  char head[10];
  uint32_t count = 10;
  EXPECT_TRUE(ReadAt(handle, head, 0, &count));
  EXPECT_EQ(std::string(head, 10), std::string(10, 'x'));  // contents kept
  // A smaller size has to cut the file, here from 4 MiB to 5 bytes.
  params.size = 5;
  EXPECT_TRUE(PreallocateFast(handle, &params));
  EXPECT_EQ(GetInfoPointer(handle)->size, 5u);
  EXPECT_TRUE(Close(handle));

  // An ordinary user can preallocate too.
  ::chmod(temp.c_str(), 0777);
  std::string theirs = temp.Join("theirs");
  int result = FileTest::RunAsNobody([&] {
    Handle* h = nullptr;
    if (!Open(theirs.c_str(), kModeCreateNew, &h)) return 1;
    PreallocateParams p{};
    p.size = 65536;
    bool ok = PreallocateFast(h, &p) && GetInfoPointer(h)->size == 65536;
    // Reads as (Close(h) && ok) ? 0 : 2. Close comes first so that the handle is closed even when
    // the preallocation failed.
    return Close(h) && ok ? 0 : 2;
  });
  // The lambda answers only 0, 1 or 2, so -1 comes from RunAsNobody itself and says nothing about
  // preallocation.
  if (result != -1) {
    EXPECT_EQ(result, 0);
  }
}

TEST_F(FileUtilitiesTest, AnOpenCarryingARecordPreallocatesBeforeOpening) {
  std::string file = temp.Join("new/sub/data");  // parents are made too
  PreallocateParams params{};
  params.size = 1500000;
  params.status = 1;  // stays 1 when nothing succeeds
  // The request is filled in by hand because the Open calls used in the other tests have no
  // parameter for a preallocation record.
  Request request{};
  request.op = kOpOpen;
  request.path = file.c_str();
  request.mode = kModeRead | kModeWrite | kModePreallocateSlow;
  request.preallocation = &params;
  ASSERT_TRUE(Dispatch(GetStack(), &request));
  EXPECT_EQ(params.status, kPreallocateWritten);
  EXPECT_EQ(GetInfoPointer(request.handle)->size, 1500000u);
  EXPECT_TRUE(Close(request.handle));

  // A cancelled preallocation fails the open.
  int calls = 0;
  params = PreallocateParams{};
  params.size = 3000000;
  params.progress = StopAfterFirstBlock;
  params.context = &calls;
  // The request is reused and still holds the first open's handle, already closed. Clearing it
  // makes the null check at the end mean that the failed open gave out no handle.
  request.handle = nullptr;
  std::string other = temp.Join("other");
  request.path = other.c_str();
  request.mode = kModeRead | kModeWrite | kModePreallocateSlow;
  EXPECT_FALSE(Dispatch(GetStack(), &request));
  EXPECT_EQ(params.status, kPreallocateCancelled);
  EXPECT_EQ(request.handle, nullptr);
}

TEST_F(FileUtilitiesTest, APreallocatingOpenKeepsTheMeaningOfCreatingModes) {
  // The preparing open creates or truncates the file; the real open must then neither fail on
  // the file it just made nor throw the reserved space away, and an existing file stays safe
  // from an exclusive open.
  temp.WriteFile("existing", "old contents");
  temp.WriteFile("kept", "keep me");
  struct Case {
    const char* name;
    uint32_t mode;
    bool opens;
    bool remains;  // the path exists afterwards
  } cases[] = {
      {"new", kModeCreateNew | kModePreallocateSlow, true, true},
      {"existing", kModeCreateOrTruncateWrite | kModePreallocateSlow, true, true},
      {"truncated", kModeRead | kModeWrite | kModeTruncate | kModePreallocateFast | kModePreallocateSlow, true, true},
      {"anonymous", kModeCreateNew | kModeDeleteOnOpen | kModePreallocateSlow, true, false},
      {"kept", kModeCreateNew | kModePreallocateSlow, false, true},
  };
  for (const Case& c : cases) {
    std::string path = temp.Join(c.name);
    PreallocateParams params{};
    params.size = 1200000;
    Request request{};
    request.op = kOpOpen;
    request.path = path.c_str();
    request.mode = c.mode;
    request.preallocation = &params;
    EXPECT_EQ(bool(Dispatch(GetStack(), &request)), c.opens) << c.name;
    // Checked while the handle is still open: the "anonymous" path is already gone, yet its size
    // can be read through the handle below.
    EXPECT_EQ(TempDir::Exists(path), c.remains) << c.name;
    // A refused open leaves no handle to measure or close.
    if (!c.opens) continue;
    // Both results are accepted because the "truncated" case allows the fast way and the slow one,
    // and the file system decides which works.
    EXPECT_TRUE(params.status == kPreallocateWritten || params.status == kPreallocateFast) << c.name;
    EXPECT_EQ(GetInfoPointer(request.handle)->size, 1200000u) << c.name;
    EXPECT_TRUE(Close(request.handle));
  }
  // The refused exclusive open must not have grown or truncated the file while preparing the
  // space.
  EXPECT_EQ(TempDir::ReadFile(temp.Join("kept")), "keep me");
}

}  // namespace
}  // namespace Corvanta::File
