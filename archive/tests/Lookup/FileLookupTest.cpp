// Where a name comes from: priorities, the archives below one, filters, views, directory archives,
// loose files and the locking of writable archives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"
#include "Lookup/Lookup.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;
using Corvanta::Varko::GetFileBlockEntry;

// Asks where a name or an MD5 is found and checks the result code together with the archive
// handle, block index or disk path reported with it. Handle 0 searches the open archives by
// priority, while an archive's own handle confines the search to it, or with kOpenBelow to those
// after it. Lookup shortens the call for tests that need only the code and the handle. The
// LooseLookup tests add files on disk below the base path, which is set without a handle and so is
// shared by whatever runs next.
uint32_t Lookup(ArchiveHandle handle, const char* name, uint32_t flags, ArchiveHandle* found = nullptr,
                const uint8_t* md5 = nullptr, int64_t size = -1) {
  // A size of -1 sets no size filter, and a null MD5 none by content.
  return GetFileBlockEntry(handle, name, md5, flags, found, nullptr, nullptr, nullptr, size);
}

// The two texts differ in length and seed, so both the handle and the bytes read tell which
// archive answered.
TEST(FileLookup, HigherPriorityWinsAndBelowSearchesTheRest) {
  TestArchive low({.priority = 5});
  TestArchive high({.priority = 10});
  low.AddEntry("both.txt", Make(Kind::Text, 5, 1), 5, kFileExists);
  high.AddEntry("both.txt", Make(Kind::Text, 10, 2), 10, kFileExists);
  ArchiveHandle found = 0;
  EXPECT_EQ(Lookup(0, "both.txt", 0, &found), kLookupArchived);
  EXPECT_EQ(found, high.handle);
  // The search starts after the given archive and leaves it out: below high only low is left, and
  // below low nothing is.
  EXPECT_EQ(Lookup(high.handle, "both.txt", kOpenBelow, &found), kLookupArchived);
  EXPECT_EQ(found, low.handle);
  EXPECT_EQ(Lookup(low.handle, "both.txt", kOpenBelow, &found), kLookupNotFound);
  EXPECT_EQ(ReadWhole(0, "both.txt"), Make(Kind::Text, 10, 2));
}

TEST(FileLookup, AtEqualPriorityTheLaterArchiveWins) {
  TestArchive earlier({.priority = 3});
  TestArchive later({.priority = 3});
  earlier.AddEntry("same.txt", Make(Kind::Text, 5), 5, kFileExists);
  later.AddEntry("same.txt", Make(Kind::Text, 5), 5, kFileExists);
  ArchiveHandle found = 0;
  EXPECT_EQ(Lookup(0, "same.txt", 0, &found), kLookupArchived);
  EXPECT_EQ(found, later.handle);
}

TEST(FileLookup, AClosedArchiveIsSearchedOnlyOnRequest) {
  TestArchive archive;
  archive.AddEntry("gone.txt", Make(Kind::Text, 5), 5, kFileExists);
  // Passing true takes a reference, which the ReleaseArchivePtr at the end gives back. It keeps
  // the object alive past Close.
  Archive* held = Corvanta::Varko::GetArchivePtr(archive.handle, true);
  ASSERT_NE(held, nullptr);
  const ArchiveHandle handle = archive.handle;
  archive.Close();  // another holder keeps it alive
  EXPECT_EQ(Lookup(0, "gone.txt", 0), kLookupNotFound);
  EXPECT_EQ(Lookup(0, "gone.txt", kOpenClosedArchives), kLookupArchived);
  // Naming the closed archive by its own handle does not count as a request; only the flag does.
  EXPECT_EQ(Lookup(handle, "gone.txt", 0), kLookupNotFound);
  EXPECT_TRUE(Corvanta::Varko::ReleaseArchivePtr(held));
}

TEST(FileLookup, FiltersRefuseEntriesThatDoNotMatch) {
  TestArchive archive;
  FileEntry entry{};
  entry.position = 512;
  entry.storedSize = entry.fileSize = 5;
  entry.flags = kFileExists;
  entry.md5[0] = 0x11;
  archive.AddEntryAt("filtered.txt", Make(Kind::Text, 5), entry);
  uint8_t md5[16] = {0x11};
  uint8_t other[16] = {0x22};
  const uint8_t none[16] = {};
  uint32_t block = ~0u;
  // With a null name the search goes by MD5 alone.
  EXPECT_EQ(GetFileBlockEntry(archive.handle, nullptr, md5, 0, nullptr, nullptr, &block, nullptr, -1), kLookupArchived);
  // The first entry added has block 0. The variable starts at ~0u, so a lookup that never wrote it
  // would fail here.
  EXPECT_EQ(block, 0u);
  EXPECT_EQ(Lookup(archive.handle, "filtered.txt", 0, nullptr, other), kLookupNotFound);
  // An MD5 of zeros filters nothing: the entry's own starts with 0x11 and is still accepted, while
  // the one starting with 0x22 is refused.
  EXPECT_EQ(Lookup(archive.handle, "filtered.txt", 0, nullptr, none), kLookupArchived);
  EXPECT_EQ(Lookup(archive.handle, "filtered.txt", 0, nullptr, nullptr, 5), kLookupArchived);
  EXPECT_EQ(Lookup(archive.handle, "filtered.txt", 0, nullptr, nullptr, 6), kLookupNotFound);
}

TEST(FileLookup, ContentLookupsSeeEntriesWrittenSinceTheLastOne) {
  TestArchive archive;
  uint8_t md5[16] = {0x42};
  // This miss comes first on purpose: anything the archive remembers from it is out of date once
  // the file below is written.
  EXPECT_EQ(GetFileBlockEntry(archive.handle, nullptr, md5, 0, nullptr, nullptr, nullptr, nullptr, -1), kLookupNotFound);
  ASSERT_TRUE(WriteWhole(archive.handle, "late.txt", Make(Kind::Text, 20), 0));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "late.txt", 0, &cell), kFileResultArchived);
  // The test needs an MD5 it knows, so it changes a copy of the open file's entry and stores that
  // through SFileSetFileEntry before closing.
  FileEntry entry = cell->io->entry;
  entry.md5[0] = 0x42;
  SFileSetFileEntry(cell, &entry);
  EXPECT_TRUE(SFileCloseFile(cell));
  uint32_t block = ~0u;
  EXPECT_EQ(GetFileBlockEntry(archive.handle, nullptr, md5, 0, nullptr, nullptr, &block, nullptr, -1), kLookupArchived);
  EXPECT_EQ(block, 0u);
}

// The sub-path is given with a slash and no ending, yet "x.txt" in the view finds
// "sub\folder\x.txt" in the root.
TEST(FileLookup, AViewLooksItsNamesUpBelowItsSubPath) {
  TestArchive archive;
  archive.AddEntry("sub\\folder\\x.txt", Make(Kind::Text, 7), 7, kFileExists);
  ArchiveHandle view = 0;
  ASSERT_TRUE(SFileOpenArchiveView(archive.handle, "sub/folder", 1, &view));
  ArchiveHandle found = 0;
  Archive* holder = nullptr;
  EXPECT_EQ(GetFileBlockEntry(view, "x.txt", nullptr, 0, &found, &holder, nullptr, nullptr, -1), kLookupArchived);
  // Two outputs answer two questions: the handle is the one that was asked, the view, while the
  // holder is the archive whose tables have the entry.
  EXPECT_EQ(found, view);
  EXPECT_EQ(holder, archive.object);  // the root's tables hold it
  // The holder comes back with a reference of its own, which the caller must release.
  EXPECT_TRUE(Corvanta::Varko::ReleaseArchivePtr(holder));
  EXPECT_EQ(Lookup(archive.handle, "x.txt", 0), kLookupNotFound);
  EXPECT_EQ(Lookup(archive.handle, "sub\\folder\\x.txt", 0), kLookupArchived);
  EXPECT_EQ(ReadWhole(view, "x.txt"), Make(Kind::Text, 7));
  EXPECT_TRUE(SFileCloseArchive(view));
}

// Points the base path at the test's own folder and empties it afterwards, since a path left
// behind would send later lookups to a folder that is gone.
class LooseLookup : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { ASSERT_TRUE(SFileSetBasePath(temp.c_str())); }
  void TearDown() override { EXPECT_TRUE(SFileSetBasePath("")); }
};

// kOpenLooseFileName looks for the last part of the name only, so "data\name.txt" finds "name.txt"
// in the base folder. kOpenLooseWholeName keeps the folder part.
TEST_F(LooseLookup, ALooseFileWinsOverEveryArchive) {
  TestArchive archive;
  archive.AddEntry("data\\name.txt", Make(Kind::Text, 5), 5, kFileExists);
  const std::string loose = temp.WriteFile("name.txt", "loose");
  char path[Corvanta::Varko::kLoosePathSize];
  EXPECT_EQ(GetFileBlockEntry(archive.handle, "data\\name.txt", nullptr, kOpenLooseFileName, nullptr, nullptr, nullptr,
                              path, -1),
            kLookupLoose);
  EXPECT_EQ(std::string(path), loose);
  temp.MakeFolder("data");
  // Both loose files exist from here on, with different paths, so the reported path proves which
  // part of the name was used.
  temp.WriteFile("data/name.txt", "whole");
  EXPECT_EQ(GetFileBlockEntry(0, "data\\name.txt", nullptr, kOpenLooseWholeName | kOpenNoArchives, nullptr, nullptr,
                              nullptr, path, -1),
            kLookupLoose);
  EXPECT_EQ(std::string(path), temp.Join("data/name.txt"));
}

// A disk file and nothing else is opened at once: an existing file makes no type query before its
// open; what cannot be opened fails as the lookup always failed, and a read-write open makes
// nothing.
TEST_F(LooseLookup, ADiskFileOnlyOpenAsksNoTypeFirstAndFailsAsTheLookupDid) {
  constexpr uint32_t kDiskFile = kOpenLooseWholeName | kOpenNoArchives;
  // The base path moves one folder down, which leaves "outside.txt" a real file just above it for
  // the escape case.
  ASSERT_TRUE(SFileSetBasePath(temp.MakeFolder("base").c_str()));
  temp.MakeFolder("base/data");
  const std::string file = temp.WriteFile("base/data/f.txt", "loose");
  temp.MakeFolder("base/data/folder");
  const std::string outside = temp.WriteFile("outside.txt", "outside");
  Corvanta::Test::FaultInjection faults;
  // The same file is named once relative to the base path and once by its full path.
  for (const char* name : {"data\\f.txt", file.c_str()}) {
    for (uint32_t mode : {0u, kOpenReadWrite}) {
      SCOPED_TRACE(std::string(name) + (mode ? " read-write" : " read-only"));
      // The counters start at zero for each open, or the calls of an earlier pass would be counted
      // again.
      faults.Reset();
      ArchiveFileHandle* cell = nullptr;
      ASSERT_EQ(SFileOpenFile(0, name, kDiskFile | mode, &cell), kFileResultLoose);
      EXPECT_EQ(faults.Calls(Corvanta::File::kOpFileType), 0u);
      EXPECT_EQ(faults.Calls(Corvanta::File::kOpOpen), 1u);
      char bytes[8] = {};
      uint32_t count = 0;
      EXPECT_TRUE(SFileReadFile(cell, bytes, 5, &count));
      EXPECT_EQ(std::string(bytes, count), "loose");
      EXPECT_TRUE(SFileCloseFile(cell));
    }
  }
  // A missing file, a folder, a name that climbs out of the base folder and an empty name must all
  // fail alike.
  for (const char* name : {"data\\missing.txt", "data\\folder", "..\\outside.txt", ""}) {
    for (uint32_t mode : {0u, kOpenReadWrite}) {
      SCOPED_TRACE(std::string(name) + (mode ? " read-write" : " read-only"));
      // Starts as a pointer that is not null, so the check below proves that a failed open writes
      // null.
      ArchiveFileHandle* cell = reinterpret_cast<ArchiveFileHandle*>(1);
      EXPECT_EQ(SFileOpenFile(0, name, kDiskFile | mode, &cell), kFileResultFailed);
      EXPECT_EQ(cell, nullptr);
      EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
    }
  }
  // The loop also asked for this name with kOpenReadWrite, which must not have created the file.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("base/data/missing.txt")));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(outside), "outside");
}

TEST_F(LooseLookup, NamesNeverReachOutsideTheirFolder) {
  const std::string base = temp.MakeFolder("base");
  temp.WriteFile("secret.txt", "outside");
  ASSERT_TRUE(SFileSetBasePath(base.c_str()));
  EXPECT_EQ(Lookup(0, "..\\secret.txt", kOpenLooseWholeName | kOpenNoArchives), kLookupNotFound);
  // The first ".." only cancels "x"; the second one leaves the base folder, so looking at the
  // start of a name is not enough.
  EXPECT_EQ(Lookup(0, "x/../../secret.txt", kOpenLooseWholeName | kOpenNoArchives), kLookupNotFound);

  const std::string folder = temp.MakeFolder("base/dir");
  temp.WriteFile("base/dir/in.txt", "inside");
  ArchiveHandle directory = 0;
  ASSERT_TRUE(Corvanta::Varko::OpenDirectoryArchive(folder.c_str(), 0, 0, &directory));
  char path[Corvanta::Varko::kLoosePathSize];
  EXPECT_EQ(GetFileBlockEntry(directory, "in.txt", nullptr, 0, nullptr, nullptr, nullptr, path, -1),
            kLookupInDirectory);
  EXPECT_EQ(Lookup(directory, "missing.txt", 0), kLookupNotFound);
  // From base/dir two steps up lead to the folder where "secret.txt" really is, so not found means
  // refused, not absent. The full path in the next check names the same file.
  EXPECT_EQ(Lookup(directory, "..\\..\\secret.txt", 0), kLookupNotFound);
  EXPECT_EQ(Lookup(directory, temp.Join("secret.txt").c_str(), 0), kLookupNotFound);
  EXPECT_EQ(ReadWhole(directory, "in.txt"), Bytes({'i', 'n', 's', 'i', 'd', 'e'}));
  EXPECT_TRUE(SFileCloseArchive(directory));
}

// The main thread holds the archive's lock while a second thread searches with handle 0. The
// search may finish only after the unlock, and then finds the entry.
TEST(FileLookup, ListSearchesWaitForAWritableArchiveBeingChanged) {
  TestArchive archive;
  archive.AddEntry("locked.txt", Make(Kind::Text, 5), 5, kFileExists);
  std::atomic<bool> started{false}, done{false};
  uint32_t result = 0;
  archive.object->lock.Lock();  // a writer in the middle of a table change
  std::thread searcher([&] {
    started = true;
    result = Lookup(0, "locked.txt", 0);
    done = true;
  });
  while (!started) std::this_thread::yield();
  // A slow machine cannot make the check below fail, since a searcher that has not got far leaves
  // done false as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Must not end the test on failure: leaving here would destroy a thread that is still joinable,
  // which terminates the program, and would keep the lock held.
  EXPECT_FALSE(done);
  archive.object->lock.Unlock();
  // The join also makes it valid to read result, which is a plain variable written by the other
  // thread.
  searcher.join();
  EXPECT_EQ(result, kLookupArchived);
}

}  // namespace
