// The write-cache backup: made before a change, put back by the next open by path after a crash or
// by an abort, removed when the change was written back, and never applied when damaged or when it
// belongs to a change still in progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Archive/Archive.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/VarkoIO.h"
#include "Format/ArchiveHeader.h"
#include "IO/IOHandle.h"
#include "Open/ArchiveFiles.h"
#include "Registry/Registry.h"
#include "Write/ArchiveIO.h"
#include "WriteCache/WriteCache.h"

using namespace Corvanta::Varko;
using ArchiveFiles::Bytes;

namespace {

bool Pending(Archive*) { return true; }
bool FailingWriteBack(Archive*) { return false; }

class WriteCacheBackup : public Corvanta::Test::TempDirTest {
 protected:
  // An archive file of `bytes`, opened writable.
  ArchiveHandle OpenWritable(const Bytes& bytes) {
    original = bytes;
    path = ArchiveFiles::Write(temp, "a.vrk", bytes);
    backup = path + ".writeCacheBackup";
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileOpenArchive(path.c_str(), 0, kArchiveWritable, &handle));
    return handle;
  }
  // What a change does before its write-back: the header's signature cleared, the old tables
  // overwritten by new data, the file grown.
  static void Scribble(Archive* archive) {
    const uint8_t zeros[4] = {};
    ASSERT_TRUE(WriteArchiveBytes(archive->io, zeros, 0, sizeof zeros));
    const Bytes junk(3000, 0xEE);
    ASSERT_TRUE(WriteArchiveBytes(archive->io, junk.data(), archive->header.archiveSize64 - 100, junk.size()));
  }
  Bytes Current() const { return ArchiveFiles::Read(path); }
  bool HasBackup() const { return Corvanta::Test::TempDir::Exists(backup); }
  // Opens by path (read-only: the restore writes through a handle of its own) and closes.
  bool Reopen() {
    ArchiveHandle handle = 0;
    if (!SFileOpenArchive(path.c_str(), 0, 0, &handle)) return false;
    return SFileCloseArchive(handle);
  }

  Bytes original;
  std::string path, backup;
};

TEST_F(WriteCacheBackup, HoldsTheHeaderAndTheTailAtTheirFileOffsets) {
  TablesTest::ArchivePlan plan;
  plan.files = TablesTest::SomeFiles(3);
  plan.prefix = 1024;
  TablesTest::BuiltArchive built = TablesTest::Build(plan);
  UserDataHeader u{kUserDataSignature, 100, 1024};
  SerializeUserDataHeader(u, built.bytes.data());
  ArchiveHandle handle = OpenWritable(built.bytes);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));
  const Bytes saved = ArchiveFiles::Read(backup);
  // Range A: the 44-byte header at file offset 1024; range B: from the hash table (the lowest
  // table, no special files) to the archive's end.
  const uint64_t tail = 1024 + built.hash.position;
  const uint64_t tailLength = built.bytes.size() - tail;
  ASSERT_EQ(saved.size(), 24 + 44 + tailLength + 16);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe64(saved.data()), 1024u);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(saved.data() + 8), 44u);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe64(saved.data() + 12), tail);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(saved.data() + 20), tailLength);
  EXPECT_TRUE(std::equal(saved.begin() + 24, saved.begin() + 68, built.bytes.begin() + 1024));
  EXPECT_TRUE(std::equal(saved.begin() + 68, saved.end() - 16, built.bytes.begin() + tail));

  // A second backup of the same name is refused and the first one stays as it was.
  EXPECT_FALSE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));
  EXPECT_EQ(ArchiveFiles::Read(backup), saved);

  Scribble(ArchiveFiles::ArchiveOf(handle));
  EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_TRUE(Reopen());
  EXPECT_EQ(Current(), built.bytes);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteCacheBackup, AChildThatDiesMidChangeIsUndoneByTheNextOpen) {
  const Bytes bytes = ArchiveFiles::SmallArchive();
  path = ArchiveFiles::Write(temp, "a.vrk", bytes);
  backup = path + ".writeCacheBackup";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ArchiveHandle handle = 0;
    if (!SFileOpenArchive(path.c_str(), 0, kArchiveWritable, &handle)) _exit(2);
    Archive* archive = ArchiveFiles::ArchiveOf(handle);
    if (!WriteCache::Write(archive)) _exit(3);
    Scribble(archive);
    _exit(0);  // no write-back, no destruction: the process is gone mid-change
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_NE(Current(), bytes);
  ASSERT_TRUE(HasBackup());
  EXPECT_TRUE(Reopen());
  EXPECT_EQ(Current(), bytes);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteCacheBackup, ADamagedBackupIsRemovedUnapplied) {
  ArchiveHandle handle = OpenWritable(ArchiveFiles::SmallArchive());
  ASSERT_TRUE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));
  const Bytes junk(10, 0x77);
  ASSERT_TRUE(WriteArchiveBytes(ArchiveFiles::ArchiveOf(handle)->io, junk.data(), 200, junk.size()));
  EXPECT_TRUE(SFileCloseArchive(handle));
  const Bytes changed = Current();
  struct Damage {
    const char* name;
    std::function<void(Bytes*)> apply;
  } damages[] = {
      {"a flipped byte", [](Bytes* b) { (*b)[30] ^= 1; }},
      {"a byte too many", [](Bytes* b) { b->push_back(0); }},
      {"cut short", [](Bytes* b) { b->pop_back(); }},
  };
  const Bytes saved = ArchiveFiles::Read(backup);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes damaged = saved;
    d.apply(&damaged);
    ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup", damaged);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Reopen());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged backup"), std::string::npos);
    EXPECT_EQ(Current(), changed);
    EXPECT_FALSE(HasBackup());
  }
}

TEST_F(WriteCacheBackup, ARangeRunningPastItsSourceCopiesNothing) {
  ArchiveHandle handle = OpenWritable(ArchiveFiles::SmallArchive());
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  const uint64_t size = original.size();
  const WriteCache::CopyEnd from{archive->io, nullptr};
  ArchiveFileHandle* target = nullptr;
  const std::string copy = temp.Join("copy");
  ASSERT_TRUE(System_Varko::OpenDiskFileIO(copy.c_str(), 0, &target));
  const WriteCache::CopyEnd to{target, nullptr};
  EXPECT_FALSE(WriteCache::CopyRange(from, to, size - 10, 0, 11));
  EXPECT_EQ(System_Varko::IOHandleGetSize(target), 0u);
  EXPECT_TRUE(WriteCache::CopyRange(from, to, size - 10, 0, 10));
  EXPECT_EQ(System_Varko::IOHandleGetSize(target), 10u);
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&target));

  // The archive's file cut below its end: the backup cannot be whole, so none is left.
  ASSERT_TRUE(SetArchiveFileSize(archive->io, size - 50));
  EXPECT_FALSE(WriteCache::Write(archive));
  EXPECT_FALSE(HasBackup());
  EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(WriteCacheBackup, TheBackupOfAChangeInProgressHereIsLeftAlone) {
  ArchiveHandle changing = OpenWritable(ArchiveFiles::SmallArchive());
  Archive* archive = ArchiveFiles::ArchiveOf(changing);
  ASSERT_TRUE(WriteCache::Write(archive));
  archive->writeBack = Pending;
  Scribble(archive);
  const Bytes midChange = Current();
  // A second open of the same file must not undo what the first one is doing.
  ArchiveHandle second = 0;
  EXPECT_FALSE(SFileOpenArchive(path.c_str(), 0, 0, &second));  // its header is cleared
  EXPECT_EQ(Current(), midChange);
  EXPECT_TRUE(HasBackup());
  // The change written back: the backup goes with the archive.
  EXPECT_TRUE(SFileCloseArchive(changing));
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteCacheBackup, AFailedWriteBackKeepsTheBackupForTheNextOpen) {
  ArchiveHandle handle = OpenWritable(ArchiveFiles::SmallArchive());
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  ASSERT_TRUE(WriteCache::Write(archive));
  archive->writeBack = FailingWriteBack;
  Scribble(archive);
  EXPECT_FALSE(SFileCloseArchive(handle));
  EXPECT_TRUE(HasBackup());
  EXPECT_TRUE(Reopen());
  EXPECT_EQ(Current(), original);
}

TEST_F(WriteCacheBackup, AFailedRestoreKeepsTheBackupUntilOneSucceeds) {
  ArchiveHandle handle = OpenWritable(ArchiveFiles::SmallArchive());
  ASSERT_TRUE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));
  Scribble(ArchiveFiles::ArchiveOf(handle));
  EXPECT_TRUE(SFileCloseArchive(handle));
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailFrom(Corvanta::Test::FileFault::kWrite, 1);
    EXPECT_FALSE(Reopen());  // not restored, and the cleared header is no archive
  }
  EXPECT_TRUE(HasBackup());
  EXPECT_TRUE(Reopen());
  EXPECT_EQ(Current(), original);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteCacheBackup, AnAbortPutsTheArchiveBackAsItWas) {
  ArchiveHandle handle = OpenWritable(ArchiveFiles::SmallArchive());
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  ASSERT_TRUE(WriteCache::Write(archive));
  archive->writeBack = Pending;
  Scribble(archive);
  SFileAbortArchive(handle);
  EXPECT_EQ(Current(), original);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteCacheBackup, OnlyAWritableArchiveWithANamedFileAndNoChangesIsBackedUp) {
  path = ArchiveFiles::Write(temp, "a.vrk", ArchiveFiles::SmallArchive());
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle));
  EXPECT_FALSE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));  // read-only
  EXPECT_TRUE(SFileCloseArchive(handle));
  handle = OpenWritable(ArchiveFiles::SmallArchive());
  ArchiveFiles::ArchiveOf(handle)->writeBack = Pending;
  EXPECT_FALSE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));  // a change already runs
  ArchiveFiles::ArchiveOf(handle)->writeBack = nullptr;
  EXPECT_FALSE(HasBackup());
  EXPECT_TRUE(SFileCloseArchive(handle));
}

}  // namespace
