// The write-cache backup: made before a change, put back by the next open by path after a crash or
// by an abort, removed when the change was written back, and never applied when damaged or when it
// belongs to a change still in progress.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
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

// A backup file as anyone can make one: the ranges given, its digest right.
Bytes PlantedBackup(uint64_t positionA, const Bytes& rangeA, uint64_t positionB, const Bytes& rangeB) {
  Bytes out(24);
  Corvanta::ByteOrder::StoreLe64(out.data(), positionA);
  Corvanta::ByteOrder::StoreLe32(out.data() + 8, uint32_t(rangeA.size()));
  Corvanta::ByteOrder::StoreLe64(out.data() + 12, positionB);
  Corvanta::ByteOrder::StoreLe32(out.data() + 20, uint32_t(rangeB.size()));
  out.insert(out.end(), rangeA.begin(), rangeA.end());
  out.insert(out.end(), rangeB.begin(), rangeB.end());
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, out.data(), out.size());
  out.insert(out.end(), digest, digest + 16);
  return out;
}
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
  // Whether the archive file holds exactly these bytes; its size is looked at first, as a backup
  // may have grown it far beyond what is worth reading.
  bool CurrentIs(const Bytes& bytes) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) == bytes.size() && Current() == bytes;
  }
  bool HasBackup() const { return Corvanta::Test::TempDir::Exists(backup); }
  // The archive file as a change of this library leaves it when the process dies: its header's
  // signature cleared, new data over its old tables, the backup beside it.
  void CrashMidChange(const Bytes& bytes) {
    ArchiveHandle handle = OpenWritable(bytes);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(WriteCache::Write(ArchiveFiles::ArchiveOf(handle)));
    Scribble(ArchiveFiles::ArchiveOf(handle));
    ASSERT_TRUE(SFileCloseArchive(handle));  // no change was recorded: nothing is written back
    ASSERT_TRUE(HasBackup());
  }
  // Opens by path and closes; only a writable open restores.
  bool Reopen(uint32_t flags = kArchiveWritable) {
    ArchiveHandle handle = 0;
    if (!SFileOpenArchive(path.c_str(), 0, flags, &handle)) return false;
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

TEST_F(WriteCacheBackup, AReadOnlyOpenNeverWrites) {
  CrashMidChange(ArchiveFiles::SmallArchive());
  const Bytes midChange = Current(), saved = ArchiveFiles::Read(backup);
  for (uint32_t flags : {0u, uint32_t(kArchiveLoadTables)}) {
    SCOPED_TRACE(flags);
    EXPECT_FALSE(Reopen(flags));  // the cleared header is no archive to a reader
    EXPECT_EQ(Current(), midChange);
    EXPECT_EQ(ArchiveFiles::Read(backup), saved);
  }
  // A damaged backup is not deleted either.
  Bytes damaged = saved;
  damaged[30] ^= 1;
  ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup", damaged);
  EXPECT_FALSE(Reopen(0));
  EXPECT_EQ(ArchiveFiles::Read(backup), damaged);
  // The change's own open puts the old archive back.
  ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup", saved);
  EXPECT_TRUE(Reopen());
  EXPECT_EQ(Current(), original);
  EXPECT_FALSE(HasBackup());
}

// Backups whose digest is right but that are not this archive's, beside a whole archive and beside
// one in the middle of a change: a reader leaves them alone, a writer renames them out of the way
// and says so, and neither applies one.
TEST_F(WriteCacheBackup, ABackupThatDoesNotFitIsSetAsideUnapplied) {
  const Bytes small = ArchiveFiles::SmallArchive();
  const uint64_t size = small.size();
  const Bytes header(small.begin(), small.begin() + 44);
  TablesTest::ArchivePlan otherPlan;
  otherPlan.files = TablesTest::SomeFiles(5);
  const Bytes other = TablesTest::Build(otherPlan).bytes;
  const Bytes otherHeader(other.begin(), other.begin() + 44), tail(100, 0xAB);
  struct Case {
    const char* name;
    Bytes backup;
    bool midChangeToo;  // also beside an archive in the middle of a change (there it would fit)
  } cases[] = {
      {"cuts the file to nothing", PlantedBackup(0, {}, 0, {}), true},
      {"grows the file to 10 GiB", PlantedBackup(0, header, uint64_t(10) << 30, {}), true},
      {"a tail past the end", PlantedBackup(0, header, size - 10, tail), true},
      {"another archive's header", PlantedBackup(0, otherHeader, size - 100, tail), true},
      {"no archive header", PlantedBackup(0, Bytes(44, 0x55), size - 100, tail), true},
      {"the archive's own header", PlantedBackup(0, header, size - 100, tail), false},
  };
  for (const Case& c : cases) {
    for (bool midChange : {false, true}) {
      if (midChange && !c.midChangeToo) continue;
      SCOPED_TRACE(std::string(c.name) + (midChange ? ", mid-change" : ", whole"));
      original = small;
      if (midChange) std::fill(original.begin(), original.begin() + 4, 0);
      path = ArchiveFiles::Write(temp, "a.vrk", original);
      backup = path + ".writeCacheBackup";
      ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup", c.backup);
      const std::string rejected = backup + ".rejected";

      EXPECT_EQ(Reopen(0), !midChange);
      EXPECT_TRUE(CurrentIs(original));
      EXPECT_EQ(ArchiveFiles::Read(backup), c.backup);

      testing::internal::CaptureStderr();
      EXPECT_EQ(Reopen(), !midChange);
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_NE(said.find("does not fit"), std::string::npos) << said;
      EXPECT_NE(said.find(rejected), std::string::npos) << said;
      EXPECT_TRUE(CurrentIs(original));
      EXPECT_FALSE(HasBackup());
      EXPECT_EQ(ArchiveFiles::Read(rejected), c.backup);
      EXPECT_TRUE(Corvanta::Test::TempDir::RemoveTree(rejected));
    }
  }
  // One set aside before is kept: the next goes beside it.
  ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup.rejected", {1});
  ArchiveFiles::Write(temp, "a.vrk.writeCacheBackup", cases[0].backup);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Reopen());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ArchiveFiles::Read(backup + ".rejected"), Bytes{1});
  EXPECT_EQ(ArchiveFiles::Read(backup + ".rejected-2"), cases[0].backup);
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
