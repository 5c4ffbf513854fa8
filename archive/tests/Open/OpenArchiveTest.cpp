// Opening archives: the header search inside a file, the checks a header must pass, the open by
// path and over an open file, and the repairs tried on damaged headers and tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "Archive/Archive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Test/RunAsNobody.h"
#include "Corvanta/Test/TempDir.h"
#include "Format/HeaderCodec.h"
#include "IO/IOHandle.h"
#include "Open/ArchiveFiles.h"
#include "Open/HeaderRepair.h"
#include "Storage/FakeStreaming.h"

using namespace Corvanta::Varko;
using ArchiveFiles::Bytes;

namespace {

// Writes archive images into a temporary folder, opens them by path or over an open file, and
// looks into the archive object behind the handle. The header search runs as a table of cases,
// each an image with the offset where its header must be found, or kNotOpened. The repair tests
// put a fake streaming storage behind an open file, to see which byte ranges are given up and read
// again. The pointers from ArchiveOf are borrowed from the handles, so they are used only while
// the archive is kept open.
constexpr uint64_t kNotOpened = ~uint64_t(0);

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Fills with 0x5A up to the given size. A size below the current one would cut the image.
Bytes PadTo(Bytes a, size_t size) {
  a.resize(size, 0x5A);
  return a;
}
// Overwrites the first bytes in place, so the image needs that much room before its archive
// begins.
void PutUserData(Bytes* bytes, uint32_t size, uint32_t distance) {
  UserDataHeader u{kUserDataSignature, size, distance};
  SerializeUserDataHeader(u, bytes->data());
}

// The image is given as a function, so it is built when its case runs and not when the cases are
// listed.
struct SearchCase {
  const char* name;
  std::function<Bytes()> file;
  uint32_t flags;
  uint64_t headerOffset;  // kNotOpened: 108
};

class HeaderSearch : public Corvanta::Test::TempDirTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(HeaderSearch, FindsTheHeaderWhereTheRulesPutIt) {
  const SearchCase& c = GetParam();
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", c.file());
  ArchiveHandle handle = 0;
  const bool opened = SFileOpenArchive(path.c_str(), 0, c.flags, &handle);
  // A refused file must also leave the handle at 0 and set the error that says this is no archive.
  if (c.headerOffset == kNotOpened) {
    EXPECT_FALSE(opened);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_NOT_ARCHIVE);
    return;
  }
  ASSERT_TRUE(opened);
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  EXPECT_EQ(archive->headerOffset, c.headerOffset);
  // The file layer starts counting at the header, so positions within the archive work without
  // adding the offset.
  EXPECT_EQ(archive->io->io->baseOffset, c.headerOffset);
  // The end is a position in the whole file, while the header's size counts from the header; the
  // two differ as soon as something stands in front.
  EXPECT_EQ(archive->archiveEnd, c.headerOffset + archive->header.archiveSize64);
  EXPECT_EQ(archive->sectorSize, 512u << archive->header.sectorShift);
  EXPECT_EQ(archive->checksumFlags, 5u);
  EXPECT_TRUE(SFileCloseArchive(handle));
}

Bytes Small() { return ArchiveFiles::SmallArchive(); }
// Writes the shift into bytes 14 and 15, low byte first. A shift of 22 gives 512 << 22 =
// 2,147,483,648, which still fits 32 bits; 23 would give 2^32, which leaves zero.
Bytes WithSectorShift(uint16_t shift) {
  Bytes b = Small();
  b[14] = uint8_t(shift);
  b[15] = uint8_t(shift >> 8);
  return b;
}
// Changes only the hash table's position at byte 16. The case uses 1 << 30, far past the end of
// the small file.
Bytes WithHashTableAt(uint32_t position) {
  Bytes b = Small();
  Corvanta::ByteOrder::StoreLe32(b.data() + 16, position);
  return b;
}
// The second archive has to start on a multiple of 512, or the search would not look there; the
// first is padded for that.
Bytes TwoArchives() {
  Bytes first = Small();
  return Concat(PadTo(first, (first.size() + 511) / 512 * 512), Small());
}
// Must round as TwoArchives does: an image of 1300 bytes, for example, would put the second
// archive at 1536.
uint64_t SecondOffset() { return (Small().size() + 511) / 512 * 512; }
// Clears the archive size at byte 8. A search that moves on by that size would stand still here,
// yet the case expects the archive at 0.
Bytes ArchiveOfSizeZero() {
  Bytes b = Small();
  Corvanta::ByteOrder::StoreLe32(b.data() + 8, 0);
  return b;
}
// The user data header stands at 0 and the archive at archiveAt. Distance 700 leads to a header
// off the 512 grid; distance 0 leads back to the user data itself, and the archive at 1024 is then
// found on the grid.
Bytes UserDataThen(uint32_t distance, uint32_t archiveAt) {
  Bytes b = ArchiveFiles::SmallArchive(1, archiveAt);
  PutUserData(&b, 100, distance);
  return b;
}
Bytes Version3WithBadHeaderMd5() {
  Bytes b = ArchiveFiles::SmallArchive(3);
  // The exclusive-or changes the byte whatever it held, so the header no longer matches its stored
  // MD5.
  b[200] ^= 0xFF;
  return b;
}

// Several cases stand on two sides of a rule: junk of 1024 bytes is skipped but 700 is not, unless
// user data points there, and the archive at 1024 is refused once the flag allows only the start.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderSearch,
    testing::Values(
        SearchCase{"AtTheStart", Small, 0, 0},
        SearchCase{"AfterJunkAtA512Boundary", [] { return ArchiveFiles::SmallArchive(1, 1024); }, 0, 1024},
        SearchCase{"OffABoundaryWithoutUserData", [] { return ArchiveFiles::SmallArchive(1, 700); }, 0, kNotOpened},
        SearchCase{"WhereAnOddUserDataDistancePoints", [] { return UserDataThen(700, 700); }, 0, 700},
        SearchCase{"PastAUserDataHeaderThatPointsAtItself", [] { return UserDataThen(0, 1024); }, 0, 1024},
        SearchCase{"NotInAFileShorterThanAnyHeader", [] { return Bytes{'V', 'R', 'K', 0x1A, 32, 0, 0, 0}; }, 0,
                   kNotOpened},
        SearchCase{"NotWithASectorShiftThatLeavesNoSectorSize", [] { return WithSectorShift(23); }, 0, kNotOpened},
        SearchCase{"WithTheLargestSectorShift", [] { return WithSectorShift(22); }, 0, 0},
        SearchCase{"NotWithTablesBeyondTheFile", [] { return WithHashTableAt(1 << 30); }, 0, kNotOpened},
        SearchCase{"TheFirstOfTwoArchives", TwoArchives, 0, 0},
        SearchCase{"TheLastOfTwoArchivesWhenAsked", TwoArchives, kArchiveOpenLast, SecondOffset()},
        SearchCase{"TheOnlyArchiveWhenTheLastIsAsked", Small, kArchiveOpenLast, 0},
        SearchCase{"TheLastSearchPastAnArchiveOfSizeZero", ArchiveOfSizeZero, kArchiveOpenLast, 0},
        SearchCase{"OnlyAtTheStartWithFlag8", [] { return ArchiveFiles::SmallArchive(1, 1024); },
                   kArchiveOpenHeaderAtStart, kNotOpened},
        SearchCase{"NotAVersion3HeaderWhoseMd5Fails", Version3WithBadHeaderMd5, 0, kNotOpened},
        SearchCase{"AVersion2HeaderAsVersion1",
                   [] {
                     Bytes b = Small();
                     b[12] = 2;
                     return b;
                   },
                   0, 0}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

class OpenArchive : public Corvanta::Test::TempDirTest {};

TEST_F(OpenArchive, AVersion2HeaderIsTakenAsVersion1) {
  Bytes b = ArchiveFiles::SmallArchive();
  // Only the version field changes; the rest stays a version 1 header. The search table checks
  // that such a file opens, this test what the header in memory then says.
  b[12] = 2;
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(ArchiveFiles::Write(temp, "v2.vrk", b).c_str(), 0, 0, &handle));
  EXPECT_EQ(ArchiveFiles::ArchiveOf(handle)->header.formatVersion, 1u);
  EXPECT_EQ(ArchiveFiles::ArchiveOf(handle)->header.headerSize, kHeaderSizeV1);
  EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(OpenArchive, PathsAreFilesDirectoriesOrNamesBelowTheBasePath) {
  const std::string path = ArchiveFiles::Write(temp, "here.vrk", ArchiveFiles::SmallArchive());
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileSetBasePath(temp.c_str()));
  EXPECT_TRUE(SFileOpenArchive("here.vrk", 0, 0, &handle));
  EXPECT_TRUE(SFileCloseArchive(handle));
  // The base path is cleared at once, so the names below, which are full paths, are tested without
  // it.
  EXPECT_TRUE(SFileSetBasePath(""));

  EXPECT_FALSE(SFileOpenArchive(temp.Join("missing.vrk").c_str(), 0, 0, &handle));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(handle, 0u);

  temp.MakeFolder("folder");
  // A folder opens through the same call and gives a directory archive.
  ASSERT_TRUE(SFileOpenArchive(temp.Join("folder").c_str(), 0, 0, &handle));
  EXPECT_TRUE(ArchiveFiles::ArchiveOf(handle)->IsDirectoryArchive());
  EXPECT_TRUE(SFileCloseArchive(handle));
}

// An archive the user may only read (another user's file) opens for reading, with the disk refresh
// as the installer asks for it too; only an open for writing is refused. As nobody where root.
TEST_F(OpenArchive, AnArchiveTheUserMayOnlyReadOpensForReading) {
  const std::string path = ArchiveFiles::Write(temp, "theirs.vrk", ArchiveFiles::SmallArchive());
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // The folder must be open to others as well, or the user nobody could not reach the file inside
  // it.
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  // Reports by number, as it may run under another user: 1 for a failed open, 2 for a failed
  // close, 3 for a write open that got through.
  auto body = [&] {
    for (uint32_t flags : {0u, uint32_t(kArchiveDiskRefresh), uint32_t(kArchiveDiskRefresh | kArchiveLoadTables)}) {
      ArchiveHandle handle = 0;
      if (!SFileOpenArchive(path.c_str(), 0, flags, &handle)) return 1;
      if (!SFileCloseArchive(handle)) return 2;
    }
    ArchiveHandle handle = 0;
    return SFileOpenArchive(path.c_str(), 0, kArchiveWritable | kArchiveDiskRefresh, &handle) ? 3 : 0;
  };
  // Root is not held back by permission bits, so as root the body must run as nobody or the write
  // open would succeed.
  const int result = ::geteuid() == 0 ? Corvanta::Test::RunAsNobody(body) : body();
  ::chmod(temp.c_str(), 0700);
  // Skips only after the folder's mode has been set back, so the temporary folder is the owner's
  // again in either case.
  if (result == -1) GTEST_SKIP() << "needs the user nobody to drop to from root";
  EXPECT_EQ(result, 0);
}

// The priority is kept in the top 16 bits of the handle. 0xFFFF just fits and can be read back
// with a shift by 48, while 0x10000 needs a 17th bit.
TEST_F(OpenArchive, APriorityBeyondAHandlesRoomIsRefused) {
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", ArchiveFiles::SmallArchive());
  // Starts at 1, so the check for 0 proves that the refused open wrote to it.
  ArchiveHandle handle = 1;
  EXPECT_FALSE(SFileOpenArchive(path.c_str(), 0x10000, 0, &handle));
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0xFFFF, 0, &handle));
  EXPECT_EQ(handle >> 48, 0xFFFFu);
  EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(OpenArchive, LoadingTheTablesAtOpenMustSucceed) {
  Bytes b = ArchiveFiles::SmallArchive();
  TablesTest::ArchivePlan plan;
  plan.files = TablesTest::SomeFiles(3);
  // Built a second time only to learn where the hash table lies, since SmallArchive returns just
  // the bytes. Both images must have the same layout for the positions to fit.
  const TablesTest::BuiltArchive built = TablesTest::Build(plan);
  for (uint64_t i = 0; i < built.hash.storedSize; ++i) b[built.hash.position + i] ^= 0x5C;  // garbled entries
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", b);
  ArchiveHandle handle = 0;
  // The error output is expected, so it is captured and dropped to keep it out of the test log.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SFileOpenArchive(path.c_str(), 0, kArchiveLoadTables, &handle));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(SFileGetLastError(), uint32_t(Corvanta::Error::kArchiveInitTables));
  // Without the flag the open succeeds and a later load finds nothing.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle));
  EXPECT_TRUE(SFileCloseArchive(handle));
  testing::internal::GetCapturedStderr();
}

TEST_F(OpenArchive, OverAnOpenFileTheArchiveKeepsItsOwnReference) {
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", ArchiveFiles::SmallArchive(1, 512));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(System_Varko::OpenFileIO(path.c_str(), System_Varko::kOpenFileRead, path.c_str(), &cell));
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(cell, "named", 0, kArchiveCheckLocal, &handle));
  // The test gives up its reference while the archive is open; the checks below would use a
  // released file if the archive had not taken its own.
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell));
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  EXPECT_EQ(archive->path, "named");
  EXPECT_EQ(archive->headerOffset, 512u);
  EXPECT_EQ(archive->flags & kArchiveCheckLocal, 0u);  // lives only during the open
  // The size counts from the header, so the 512 bytes in front of the archive are missing from it.
  EXPECT_EQ(System_Varko::IOHandleGetSize(archive->io), ArchiveFiles::Read(path).size() - 512);
  EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(OpenArchive, BytesThatAreNotLocalFailTheOpenWhenAskedFirst) {
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", ArchiveFiles::SmallArchive());
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(System_Varko::OpenFileIO(path.c_str(), System_Varko::kOpenFileRead, path.c_str(), &cell));
  StorageTest::FakeStreaming streaming;
  StorageTest::FakeStorageFile* storage = streaming.Track(cell->io->coreFile, true);
  // Marks bytes 100 to 200 as not on the disk, a range inside the small archive.
  storage->absent.emplace_back(100, 200);
  ArchiveHandle handle = 0;
  EXPECT_FALSE(SFileOpenArchive(cell, path.c_str(), 0, kArchiveCheckLocal, &handle));
  EXPECT_EQ(SFileGetLastError(), uint32_t(Corvanta::Error::kArchiveNotLocal));
  // Without the question the same bytes are simply read.
  EXPECT_TRUE(SFileOpenArchive(cell, path.c_str(), 0, 0, &handle));
  EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell));
}

// A damaged header at the start of a tracked file, opened with flag 0x8.
class HeaderRepairs : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    Bytes b = ArchiveFiles::SmallArchive();
    // One wrong signature byte is enough to make the header invalid, and everything behind it
    // stays as built.
    b[0] = 'X';
    path = ArchiveFiles::Write(temp, "bad.vrk", b);
    ASSERT_TRUE(System_Varko::OpenFileIO(path.c_str(), System_Varko::kOpenFileRead, path.c_str(), &cell));
  }
  void TearDown() override { EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell)); }
  std::string path;
  ArchiveFileHandle* cell = nullptr;
};

TEST_F(HeaderRepairs, AHeaderAtTheStartGetsExactlyOneRepair) {
  StorageTest::FakeStreaming streaming;
  StorageTest::FakeStorageFile* storage = streaming.Track(cell->io->coreFile, true);
  ArchiveHandle handle = 0;
  EXPECT_FALSE(SFileOpenArchive(cell, path.c_str(), 0, kArchiveOpenHeaderAtStart, &handle));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_NOT_ARCHIVE);
  // A repair tells the storage to forget a range so that it is fetched again. One range in the
  // list therefore means one attempt.
  ASSERT_EQ(storage->absent.size(), 1u);  // the window, once
  EXPECT_EQ(storage->absent[0].first, 0u);
  EXPECT_EQ(streaming.Outstanding(), 0);
  // Asking about locality rules the repair out.
  storage->absent.clear();
  EXPECT_FALSE(SFileOpenArchive(cell, path.c_str(), 0, kArchiveOpenHeaderAtStart | kArchiveCheckLocal, &handle));
  EXPECT_TRUE(storage->absent.empty());
}

// No fake storage is set up here, so there is nothing that could deliver other bytes, and each
// repair function has to give up.
TEST_F(HeaderRepairs, WithoutStreamingNoRepairCanSucceed) {
  EXPECT_FALSE(HandleVRKHeaderError(cell, 0, 4096));
  EXPECT_FALSE(HandleVRKHeaderError(cell, 0, 31));  // too short to hold a header
  EXPECT_FALSE(HandleVRKHeaderV3Error(cell, 0, 0, 4096));
  uint8_t buffer[16], expected[16] = {};
  EXPECT_FALSE(HandleLoadAndVerify(cell, buffer, 0, sizeof buffer, expected));
}

TEST_F(HeaderRepairs, ATableSectionVerifiesOnlyWhenItsReReadMatches) {
  StorageTest::FakeStreaming streaming;
  StorageTest::FakeStorageFile* storage = streaming.Track(cell->io->coreFile, true);
  const Bytes bytes = ArchiveFiles::Read(path);
  uint8_t right[16], buffer[64];
  // The digest is taken from the file as it is on disk, damaged header and all, so for this
  // section the bytes read again are the right ones.
  Corvanta::Crypto::Md5Digest(right, bytes.data() + 100, 64);
  EXPECT_TRUE(HandleLoadAndVerify(cell, buffer, 100, 64, right));
  EXPECT_EQ(std::memcmp(buffer, bytes.data() + 100, 64), 0);
  ASSERT_EQ(storage->absent.size(), 1u);
  // The range is given as start and end, with the end not included: 100 + 64 = 164.
  EXPECT_EQ(storage->absent[0], std::make_pair(uint64_t(100), uint64_t(164)));

  uint8_t wrong[16] = {1};
  EXPECT_FALSE(HandleLoadAndVerify(cell, buffer, 100, 64, wrong));
  // A storage that refuses to forget the range ends the repair before any re-read.
  storage->refuseMarking = true;
  // The digest is the right one again, so the failure can only come from the storage.
  EXPECT_FALSE(HandleLoadAndVerify(cell, buffer, 100, 64, right));
  // Without a storage file behind it the file is read-only for repairs.
  StorageTest::FakeStreaming other;
  other.Track(cell->io->coreFile, false);
  EXPECT_FALSE(HandleLoadAndVerify(cell, buffer, 100, 64, right));
}

TEST_F(HeaderRepairs, AVersion3HeaderIsReReadUntilItsMd5Matches) {
  // Version 3 is used because its header carries an MD5 that a repair can check itself against.
  Bytes good = ArchiveFiles::SmallArchive(3);
  const std::string goodPath = ArchiveFiles::Write(temp, "good.vrk", good);
  ArchiveFileHandle* goodCell = nullptr;
  ASSERT_TRUE(System_Varko::OpenFileIO(goodPath.c_str(), System_Varko::kOpenFileRead, goodPath.c_str(), &goodCell));
  StorageTest::FakeStreaming streaming;
  streaming.Track(goodCell->io->coreFile, true);
  streaming.Track(cell->io->coreFile, true);
  // The bytes read again are whole: the repair succeeds.
  EXPECT_TRUE(HandleVRKHeaderV3Error(goodCell, 0, 0, 4096));
  // The damaged file stays damaged however often it is read.
  EXPECT_FALSE(HandleVRKHeaderV3Error(cell, 0, 0, 4096));
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&goodCell));
}

}  // namespace

namespace {

// Slashes become backslashes and each sub-path ends in one, so "Data/Sub" and then "More" join to
// "Data\Sub\More\". A view made from a view still has the root as its parent.
TEST_F(OpenArchive, ViewsHangOffTheRootArchiveWithJoinedSubPaths) {
  const std::string path = ArchiveFiles::Write(temp, "a.vrk", ArchiveFiles::SmallArchive());
  ArchiveHandle root = 0, view = 0, inner = 0;
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &root));
  ASSERT_TRUE(SFileOpenArchiveView(root, "Data/Sub", 5, &view));
  ASSERT_TRUE(SFileOpenArchiveView(view, "More", 6, &inner));
  Archive* v = ArchiveFiles::ArchiveOf(view);
  Archive* i = ArchiveFiles::ArchiveOf(inner);
  EXPECT_STREQ(v->viewSubPath.c_str(), "Data\\Sub\\");
  EXPECT_STREQ(i->viewSubPath.c_str(), "Data\\Sub\\More\\");
  EXPECT_EQ(v->parent, root);
  EXPECT_EQ(i->parent, root);
  EXPECT_EQ(i->io->io, ArchiveFiles::ArchiveOf(root)->io->io);  // one file for all
  EXPECT_EQ(inner >> 48, 6u);
  // A view is found by the root's file path and its full joined sub-path, not by the part it was
  // opened with.
  EXPECT_EQ(SFileFindOpenArchiveView(path.c_str(), "Data\\Sub\\More\\"), inner);
  // The root outlives its views whatever the order of the closes.
  EXPECT_TRUE(SFileCloseArchive(root));
  // The root's handle is closed, but the views hold on to the root, so they stay usable until
  // their own close.
  EXPECT_NE(ArchiveFiles::ArchiveOf(view), nullptr);
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(inner));
  // With the last view gone nothing holds the root any more, and its handle leads nowhere.
  EXPECT_EQ(Corvanta::Varko::GetArchivePtr(root, false), nullptr);
}

TEST_F(OpenArchive, AViewOfADirectoryArchiveIsADirectoryArchiveOfTheSubFolder) {
  temp.MakeFolder("dir/sub");
  ArchiveHandle directory = 0, view = 0;
  ASSERT_TRUE(SFileOpenArchive(temp.Join("dir").c_str(), 0, 0, &directory));
  ASSERT_TRUE(SFileOpenArchiveView(directory, "sub", 0, &view));
  Archive* v = ArchiveFiles::ArchiveOf(view);
  EXPECT_TRUE(v->IsDirectoryArchive());
  std::string sub = v->viewSubPath.c_str();
  // The sub-path is kept with backslashes, so it is turned back before it is compared with a path
  // on disk. For a directory archive it is the whole folder path, not only "sub".
  std::replace(sub.begin(), sub.end(), '\\', '/');
  EXPECT_EQ(sub, temp.Join("dir/sub/"));
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(directory));
  // A closed handle can no longer be the parent of a view; the call fails and sets the view to 0.
  EXPECT_FALSE(SFileOpenArchiveView(directory, "sub", 0, &view));  // a closed parent
  EXPECT_EQ(view, 0u);
}

}  // namespace
