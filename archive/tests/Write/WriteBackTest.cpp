// Creating archives and writing their changes back: the header versions, the special files and
// tables of the write-back, a write-back that fails at any step (the next open restores the old
// archive), and changes cut short by a crash or an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Files/Files.h"
#include "Format/ArchiveHeader.h"
#include "IO/IOHandle.h"
#include "Open/ArchiveFiles.h"
#include "Registry/Registry.h"
#include "Tables/Tables.h"

using namespace Corvanta::Varko;
using ArchiveFiles::Bytes;

namespace {

// These tests drive the public archive API on one file, new.vrk, and then look at its bytes, its
// reopened contents and the backup beside it. A change to an archive first makes the backup; a
// close that succeeds writes listfile, attributes, tables and header and removes it. When the
// close fails or the process dies, the backup stays and the next writable open puts the old bytes
// back, while an abort does so at once. Most tests start from ThreeFiles, whose returned bytes are
// the state to compare with. The fixture's helpers turn failures into values that a test can
// compare.
class WriteBack : public Corvanta::Test::TempDirTest {
 protected:
  std::string Path() const { return temp.Join("new.vrk"); }
  // Two tests below spell this name out in full to put a file there, so the two forms have to
  // change together.
  std::string Backup() const { return Path() + ".writeCacheBackup"; }

  // A new archive in a new file; the file handle is given back at once (the archive keeps its own).
  ArchiveHandle Create(const SFileCreateParams* params = nullptr, uint32_t userData = 0) {
    ArchiveFileHandle* file = nullptr;
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(Path().c_str(), System_Varko::kOpenFileRead, &file));  // created or truncated
    ArchiveHandle handle = 0;
    bool created = SFileCreateArchive(file, Path().c_str(), 0, userData, &handle, params);
    // Released whether or not the creation worked, and a failed creation is reported as handle 0.
    EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
    return created ? handle : 0;
  }
  // The size is declared when the file is created, so the data has to be complete by then. Empty
  // data skips the write call.
  static bool Add(ArchiveHandle archive, const char* name, const std::string& data, uint32_t flags = kFileCompress) {
    ArchiveFileHandle* file = nullptr;
    if (!SFileCreateFile(archive, name, uint32_t(data.size()), flags, &file)) return false;
    bool written = data.empty() || SFileWriteFile(file, data.data(), uint32_t(data.size()));
    // The close comes first in the condition, so the file is closed even after a failed write.
    return SFileCloseFile(file) && written;
  }
  // Gives a marker in place of the data on failure, so that one string comparison tells a missing
  // file from an empty or unreadable one.
  static std::string Contents(ArchiveHandle archive, const char* name) {
    ArchiveFileHandle* file = nullptr;
    if (SFileOpenFile(archive, name, 0, &file) != 1) return "<missing>";
    std::string data(size_t(SFileGetFileSize(file)), '\0');
    uint32_t count = 0;
    bool read = data.empty() || SFileReadFile(file, data.data(), uint32_t(data.size()), &count);
    EXPECT_TRUE(SFileCloseFile(file));
    return read ? data : "<unreadable>";
  }
  ArchiveHandle Open(uint32_t flags = 0) {
    ArchiveHandle handle = 0;
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(SFileOpenArchive(Path().c_str(), 0, flags, &handle));
    return handle;
  }
  // An archive of three files, written back and closed; its bytes.
  Bytes ThreeFiles() {
    ArchiveHandle a = Create();
    EXPECT_TRUE(Add(a, "Data\\one.txt", "first file"));
    EXPECT_TRUE(Add(a, "Data\\two.txt", std::string(10000, 'x')));
    EXPECT_TRUE(Add(a, "three.bin", "third"));
    EXPECT_TRUE(SFileCloseArchive(a));
    return ArchiveFiles::Read(Path());
  }
  bool HasBackup() const { return Corvanta::Test::TempDir::Exists(Backup()); }
};

TEST_F(WriteBack, CreatedArchivesHaveVersion1UnlessTheyAskForMore) {
  struct Case {
    const char* name;
    bool extended;
    uint32_t rawChunk;
    uint16_t version;
    // Asking for raw chunks is enough to get version 3, even without the extended header.
    uint32_t headerSize;
  } cases[] = {{"plain", false, 0, 1, 44}, {"extended header", true, 0, 3, 208}, {"raw chunks", false, 4096, 3, 208}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.forceExtendedHeader = c.extended;
    params.rawChunkSize = c.rawChunk;
    ArchiveHandle a = Create(&params);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(ArchiveFiles::ArchiveOf(a)->header.formatVersion, c.version);
    const Bytes first = ArchiveFiles::Read(Path());
    // Right after creation the file is the bare header: 44 bytes for version 1, 208 for version 3.
    ASSERT_EQ(first.size(), c.headerSize);
    EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(first.data() + 4), c.headerSize);
    // Even a new archive has a backup while it is open for changes, and the close removes it.
    EXPECT_TRUE(HasBackup());
    ASSERT_TRUE(Add(a, "file.txt", "some data"));
    EXPECT_TRUE(SFileCloseArchive(a));
    EXPECT_FALSE(HasBackup());
    ArchiveHandle again = Open();
    EXPECT_EQ(ArchiveFiles::ArchiveOf(again)->header.formatVersion, c.version);
    // No case sets a sector size, so this is the default.
    EXPECT_EQ(ArchiveFiles::ArchiveOf(again)->sectorSize, 16384u);
    EXPECT_EQ(Contents(again, "file.txt"), "some data");
    EXPECT_TRUE(SFileCloseArchive(again));
    ASSERT_TRUE(Corvanta::File::Delete(Path().c_str()));
  }
}

TEST_F(WriteBack, CreationRefusesParametersItCannotStore) {
  SFileCreateParams params;
  SFileInitCreateParams(&params);
  // 511 is too small, and 1000 is no power of two. 1536 is a multiple of 512 but still no power of
  // two, so being a multiple is not enough.
  for (uint32_t size : {0u, 511u, 1000u, 3 * 512u}) {
    params.sectorSize = size;
    EXPECT_EQ(Create(&params), 0u) << size;
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  }
  // The sector size is valid again, so only the chunk size can be the reason for the refusal.
  params.sectorSize = 4096;
  params.rawChunkSize = 100;
  EXPECT_EQ(Create(&params, 50), 0u);  // user data needs chunks of 512 or more
  params.sectorSize = 8192;
  params.rawChunkSize = 0;
  // The refused attempts must not leave a backup behind, since one lying there would make this
  // creation fail too.
  ArchiveHandle a = Create(&params);
  ASSERT_NE(a, 0u);
  EXPECT_TRUE(SFileCloseArchive(a));
  ArchiveHandle again = Open();
  EXPECT_EQ(ArchiveFiles::ArchiveOf(again)->sectorSize, 8192u);
  EXPECT_TRUE(SFileCloseArchive(again));
}

TEST_F(WriteBack, UserDataGoesInFrontOfTheHeader) {
  ArchiveHandle a = Create(nullptr, 1000);
  ASSERT_NE(a, 0u);
  // The header starts at a multiple of 512, so 1000 bytes of user data move it to 1024. The size
  // itself is kept as 1000, as the reopened archive shows.
  EXPECT_EQ(ArchiveFiles::ArchiveOf(a)->headerOffset, 1024u);
  ASSERT_TRUE(Add(a, "f", "data behind user data"));
  EXPECT_TRUE(SFileCloseArchive(a));
  const Bytes b = ArchiveFiles::Read(Path());
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(b.data()), kUserDataSignature);
  // The user data block stores the header's offset at byte 8, which leads from the start of the
  // file to the archive.
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(b.data() + 8), 1024u);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(b.data() + 1024), kArchiveSignature);
  ArchiveHandle again = Open();
  EXPECT_EQ(ArchiveFiles::ArchiveOf(again)->headerOffset, 1024u);
  EXPECT_EQ(ArchiveFiles::ArchiveOf(again)->userDataSize, 1000u);
  EXPECT_EQ(Contents(again, "f"), "data behind user data");
  EXPECT_TRUE(SFileCloseArchive(again));
}

TEST_F(WriteBack, AnEmptyArchiveGetsAListfileTablesAndAHeaderButNoAttributes) {
  ArchiveHandle a = Create();
  EXPECT_TRUE(SFileCloseArchive(a));
  ArchiveHandle again = Open();
  Archive* archive = ArchiveFiles::ArchiveOf(again);
  ASSERT_TRUE(InitializeTables(archive));
  EXPECT_EQ(BlockCount(archive), 1u);
  EXPECT_EQ(archive->hashTable.size(), 4u);
  // Index 0 is a valid block and a missing name gives a negative value, hence the comparison with
  // 0.
  EXPECT_GE(FindBlockIndex(archive, "(listfile)"), 0);
  EXPECT_LT(FindBlockIndex(archive, "(attributes)"), 0);
  // An empty string means that the listfile exists without content; a missing one would give the
  // marker.
  EXPECT_EQ(Contents(again, "(listfile)"), "");
  EXPECT_TRUE(SFileCloseArchive(again));
}

TEST_F(WriteBack, TheListfileAndAttributesDescribeEveryFile) {
  ThreeFiles();
  ArchiveHandle a = Open();
  // The listfile names neither itself nor the attributes file, although both have blocks.
  EXPECT_EQ(Contents(a, "(listfile)"), "Data\\one.txt\r\nData\\two.txt\r\nthree.bin\r\n");
  Archive* archive = ArchiveFiles::ArchiveOf(a);
  ASSERT_TRUE(InitializeTables(archive));
  const uint32_t n = BlockCount(archive);
  ASSERT_EQ(n, 5u);  // three files, the listfile, the attributes file
  // Created files carry CRC-32 and MD5: exactly those blocks, and the declared size is the written one.
  ArchiveFileHandle* attributes = nullptr;
  ASSERT_EQ(SFileOpenFile(a, "(attributes)", 0, &attributes), 1u);
  // For 5 blocks that is 8 + 20 + 80 = 108 bytes: the CRC-32 and MD5 blocks have an entry for
  // every block, the two special files included.
  EXPECT_EQ(SFileGetFileSize(attributes), 8u + n * 4 + n * 16);
  EXPECT_TRUE(SFileCloseFile(attributes));
  EXPECT_EQ(archive->attributesPresent, kAttributesCrc32 | kAttributesMd5);
  FileEntry e;
  ASSERT_TRUE(GetFileEntry(&e, archive, uint32_t(FindBlockIndex(archive, "three.bin"))));
  EXPECT_NE(e.crc32, 0u);
  EXPECT_EQ(Contents(a, "Data\\two.txt"), std::string(10000, 'x'));
  EXPECT_TRUE(SFileCloseArchive(a));
}

TEST_F(WriteBack, OneDeletedFileStillRewritesListfileAttributesTablesAndHeader) {
  const Bytes before = ThreeFiles();
  ArchiveHandle a = Open(kArchiveWritable);
  ASSERT_EQ(SFileRemoveFile(a, "Data\\one.txt", 0), 1u);
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_FALSE(HasBackup());
  const Bytes after = ArchiveFiles::Read(Path());
  // 44 bytes is the length of the version 1 header, so table contents play no part in this
  // comparison.
  EXPECT_NE(std::memcmp(before.data(), after.data(), 44), 0);  // a new header
  a = Open();
  EXPECT_EQ(Contents(a, "(listfile)"), "Data\\two.txt\r\nthree.bin\r\n");
  EXPECT_EQ(Contents(a, "Data\\one.txt"), "<missing>");
  EXPECT_EQ(Contents(a, "three.bin"), "third");
  Archive* archive = ArchiveFiles::ArchiveOf(a);
  ASSERT_TRUE(InitializeTables(archive));
  EXPECT_GE(FindBlockIndex(archive, "(attributes)"), 0);
  EXPECT_TRUE(SFileCloseArchive(a));
}

TEST_F(WriteBack, HashEntriesOfDroppedBlocksAreFreed) {
  ThreeFiles();
  ArchiveHandle a = Open(kArchiveWritable);
  {
    // The reference holds the archive's lock while the tables are changed by hand, and it is
    // released before the close below takes over.
    ArchiveRef archive;
    ASSERT_TRUE(archive.AcquireLocked(a));
    ASSERT_TRUE(PrepareArchiveForWriting(archive.get()));
    // What a create that failed leaves: a name in the hash table whose block never got data.
    FileEntry empty{};
    uint32_t block = 0;
    ASSERT_TRUE(InsertHashEntry(archive.get(), "orphan.bin", empty, &block));
    ASSERT_TRUE(archive.Release());
  }
  EXPECT_TRUE(SFileCloseArchive(a));
  a = Open();
  Archive* archive = ArchiveFiles::ArchiveOf(a);
  ASSERT_TRUE(InitializeTables(archive));
  EXPECT_LT(FindBlockIndex(archive, "orphan.bin"), 0);
  EXPECT_EQ(Contents(a, "three.bin"), "third");
  EXPECT_TRUE(SFileCloseArchive(a));
}

TEST_F(WriteBack, AFailedHashTableRebuildFailsTheWriteBackAndTheOldArchiveReturns) {
  // An archive whose listfile does not name every entry: its hash table cannot be rebuilt.
  TablesTest::ArchivePlan plan;
  plan.files = TablesTest::SomeFiles(3);
  const Bytes original = TablesTest::Build(plan).bytes;
  ArchiveFiles::Write(temp, "new.vrk", original);
  ArchiveHandle a = Open(kArchiveWritable);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Add(a, "new.txt", "new"));
  // Adding the file worked. The failure shows only at the close, because the hash table is rebuilt
  // during the write-back.
  EXPECT_FALSE(SFileCloseArchive(a));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("rebuilding the hash table failed"), std::string::npos);
  // A failed close keeps the backup, since it is now what the old archive is restored from.
  EXPECT_TRUE(HasBackup());
  a = Open(kArchiveWritable);  // only a writable open restores
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_EQ(ArchiveFiles::Read(Path()), original);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteBack, AFaultAtAnyWriteLeavesAnArchiveTheNextOpenRestores) {
  const Bytes original = ThreeFiles();
  bool completed = false;
  // Each round fails one write later than the round before, until a close gets through without
  // reaching the failing write. The limit of 200 only ends the loop if that does not happen.
  for (uint32_t n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE(testing::Message() << "write " << n << " fails");
    // Every round starts from the same bytes, so the number of a write means the same step each
    // time.
    ArchiveFiles::Write(temp, "new.vrk", original);
    ArchiveHandle a = Open(kArchiveWritable);
    ASSERT_TRUE(Add(a, "added.txt", "added"));
    bool closed;
    {
      // Set up after Add, so only the writes of the close are counted, and gone at the end of the
      // scope, so the restoring open runs without faults.
      Corvanta::Test::FaultInjection faults;
      faults.FailNth(Corvanta::Test::FileFault::kWrite, n);
      testing::internal::CaptureStderr();
      closed = SFileCloseArchive(a);
      testing::internal::GetCapturedStderr();
      // No injected fault means that n is larger than the number of writes, so the close must have
      // succeeded.
      completed = faults.Injected() == 0;
    }
    EXPECT_EQ(closed, completed);
    a = Open(kArchiveWritable);  // only a writable open restores
    ASSERT_NE(a, 0u);
    EXPECT_EQ(Contents(a, "three.bin"), "third");
    // The change arrives as a whole or not at all.
    EXPECT_EQ(Contents(a, "added.txt"), completed ? "added" : "<missing>");
    EXPECT_TRUE(SFileCloseArchive(a));
    EXPECT_FALSE(HasBackup());
    if (!completed) {
      EXPECT_EQ(ArchiveFiles::Read(Path()), original);
    }
  }
  // Without this check, a loop that ran into its limit would pass although no close had succeeded.
  EXPECT_TRUE(completed);
}

TEST_F(WriteBack, AFailedFlushFailsTheWriteBack) {
  const Bytes original = ThreeFiles();
  ArchiveHandle a = Open(kArchiveWritable);
  ASSERT_TRUE(Add(a, "added.txt", "added"));
  {
    Corvanta::Test::FaultInjection faults;
    // Only flushes fail here while the writes go through, so the backup must outlive the last
    // write and go only after the flush.
    faults.FailFrom(Corvanta::Test::FileFault::kFlush, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SFileCloseArchive(a));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("flushing archive failed"), std::string::npos);
  }
  EXPECT_TRUE(HasBackup());
  a = Open(kArchiveWritable);  // only a writable open restores
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_EQ(ArchiveFiles::Read(Path()), original);
}

TEST_F(WriteBack, AChildThatDiesMidChangeLeavesTheOldArchiveToTheNextOpen) {
  const Bytes original = ThreeFiles();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ArchiveHandle a = 0;
    // The exit codes tell the parent which step failed. _exit also skips the normal cleanup of the
    // process, so the child neither closes the archive nor runs on into the rest of the test
    // program.
    if (!SFileOpenArchive(Path().c_str(), 0, kArchiveWritable, &a)) _exit(2);
    if (SFileRemoveFile(a, "three.bin", 0) != 1) _exit(3);
    if (!Add(a, "big.bin", std::string(100000, 'b'))) _exit(4);
    _exit(0);  // before the write-back
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The child's changes must have reached the file, or the restore below would prove nothing.
  ASSERT_NE(ArchiveFiles::Read(Path()), original);
  ArchiveHandle a = Open(kArchiveWritable);  // only a writable open restores
  EXPECT_EQ(Contents(a, "three.bin"), "third");
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_EQ(ArchiveFiles::Read(Path()), original);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteBack, AnAbortedChangeLeavesTheArchiveAsItWas) {
  const Bytes original = ThreeFiles();
  ArchiveHandle a = Open(kArchiveWritable);
  ASSERT_TRUE(Add(a, "big.bin", std::string(50000, 'b')));
  ASSERT_EQ(SFileRemoveFile(a, "Data\\one.txt", 0), 1u);
  // Ends the use of the handle without a write-back: no close follows, and the old bytes are back
  // when the call returns.
  SFileAbortArchive(a);
  EXPECT_EQ(ArchiveFiles::Read(Path()), original);
  EXPECT_FALSE(HasBackup());
}

TEST_F(WriteBack, AnAbortedNewArchiveKeepsOnlyItsFirstHeader) {
  ArchiveHandle a = Create();
  // Taken before the first file is added, this is the bare header that the abort has to bring
  // back.
  const Bytes created = ArchiveFiles::Read(Path());
  ASSERT_TRUE(Add(a, "big.bin", std::string(50000, 'b')));
  SFileAbortArchive(a);
  EXPECT_EQ(ArchiveFiles::Read(Path()), created);
  EXPECT_FALSE(HasBackup());
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(Backup() + ".rejected"));
}

TEST_F(WriteBack, FilesCreatedAndWrittenFromTwoThreadsAllArrive) {
  // One thread's writer holds the space from its first write to its end while the other creates
  // files under the archive lock: neither may wait for the other.
  ArchiveHandle a = Create();
  auto writer = [a](char tag) {
    for (int i = 0; i < 25; ++i) {
      const std::string name = std::string(1, tag) + std::to_string(i);
      // Each file is longer than one 16384-byte sector, and its length and letter depend on its
      // name, so data that ends up in the wrong file is noticed. A failed ASSERT leaves only this
      // lambda.
      ASSERT_TRUE(Add(a, name.c_str(), std::string(20000 + i, tag)));
    }
  };
  std::thread first(writer, 'a'), second(writer, 'b');
  first.join();
  second.join();
  // Both threads are joined first, so no writer is still open when the write-back starts.
  EXPECT_TRUE(SFileCloseArchive(a));
  a = Open();
  for (char tag : {'a', 'b'})
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(Contents(a, (std::string(1, tag) + std::to_string(i)).c_str()), std::string(20000 + i, tag));
  EXPECT_TRUE(SFileCloseArchive(a));
}

TEST_F(WriteBack, AChangeThatCannotMakeItsBackupIsNotMade) {
  const Bytes original = ThreeFiles();
  ArchiveHandle a = Open(kArchiveWritable);
  // Placed after the open, because a writable open would take an existing file of this name for a
  // backup to restore.
  temp.WriteFile("new.vrk.writeCacheBackup", "in the way");
  EXPECT_FALSE(Add(a, "added.txt", "added"));
  EXPECT_EQ(SFileRemoveFile(a, "three.bin", 0), 0u);
  // Both changes were refused, so there is nothing to write back and the close succeeds.
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_EQ(ArchiveFiles::Read(Path()), original);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(Backup()), "in the way");
}

TEST_F(WriteBack, CreatingWhereAStaleBackupLiesFailsAndKeepsIt) {
  temp.WriteFile("new.vrk.writeCacheBackup", "stale");
  // The library must not overwrite a backup it finds, so the creation fails and the file keeps its
  // contents.
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(Backup()), "stale");
}

}  // namespace
