// Enumerating archives, views and directory archives: results, orders, masks and buffers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;
using Listing = std::vector<std::pair<uint32_t, std::string>>;

// Every result up to the end, and the end's own result last with an empty name.
Listing List(ArchiveHandle archive, const char* mask, uint32_t flags, size_t bufferSize = 260) {
  Corvanta::Varko::Enumerator* enumerator = nullptr;
  // A refused open becomes a listing of its own, so that tests can compare refusals just like
  // results.
  if (!SFileOpenArchiveEnumerator(archive, mask, flags, &enumerator)) return {{~0u, "refused"}};
  Listing listing;
  std::string buffer(bufferSize, '\0');
  for (;;) {
    // The size passed includes room for the terminator.
    const uint32_t result = SFileEnumeratorNext(enumerator, buffer.data(), buffer.size());
    // Only these two results end the loop. A name that was too long is listed like any other
    // result, and the next call is relied on to move towards the end.
    if (result == kEnumDone || result == kEnumDoneIncomplete) {
      // Adds an empty name instead of the buffer, which may still hold the name before.
      listing.emplace_back(result, "");
      break;
    }
    // Copies up to the terminator; the string itself is always bufferSize long and would not
    // compare equal to a name.
    listing.emplace_back(result, buffer.c_str());
  }
  EXPECT_TRUE(SFileCloseEnumerator(enumerator));
  return listing;
}

// Four entries in a fixed order: a file at the top, one two folders deep, one in the Mask folder,
// and a delete marker. The deep file comes before its parent folder's file, so listfile order
// differs from an order by depth.
class ArchiveEnumerator : public ::testing::Test {
 protected:
  void SetUp() override {
    archive.AddEntry("top.txt", Make(Kind::Text, 4), 4, kFileExists);
    archive.AddEntry("Mask\\Sub\\deep.txt", Make(Kind::Text, 4), 4, kFileExists);
    archive.AddEntry("Mask\\file.txt", Make(Kind::Text, 4), 4, kFileExists);
    archive.AddEntry("Mask\\gone.txt", {}, 0, kFileExists | kFileDeleteMarker);
  }
  TestArchive archive;
};

// Names come back relative to the mask, which may end in a separator and may use '/'. A folder is
// reported when the first name inside it turns up, so "Sub" precedes "Sub\\deep.txt". Without
// kEnumRecurse only direct children appear, and gone.txt shows only when delete markers are asked
// for.
TEST_F(ArchiveEnumerator, ReportsNamesInListfileOrder) {
  struct Case {
    const char* name;
    const char* mask;
    uint32_t flags;
    // Includes the final result, so an enumeration that stops early or ends incomplete does not
    // match.
    Listing expected;
  } cases[] = {
      {"files, recursive", nullptr, kEnumFiles | kEnumRecurse,
       {{kEnumFile, "top.txt"}, {kEnumFile, "Mask\\Sub\\deep.txt"}, {kEnumFile, "Mask\\file.txt"}, {kEnumDone, ""}}},
      {"files at the top", "", kEnumFiles, {{kEnumFile, "top.txt"}, {kEnumDone, ""}}},
      {"everything below a mask", "Mask/", kEnumFiles | kEnumFolders | kEnumRecurse,
       {{kEnumFolder, "Sub"}, {kEnumFile, "Sub\\deep.txt"}, {kEnumFile, "file.txt"}, {kEnumDone, ""}}},
      {"folders and files of the mask folder only", "Mask", kEnumFiles | kEnumFolders,
       {{kEnumFolder, "Sub"}, {kEnumFile, "file.txt"}, {kEnumDone, ""}}},
      {"folders need a mask", nullptr, kEnumFolders | kEnumRecurse, {{kEnumDone, ""}}},
      {"delete markers on request", "Mask", kEnumFiles | kEnumDeleteMarkers,
       {{kEnumFile, "file.txt"}, {kEnumDeleteMarker, "gone.txt"}, {kEnumDone, ""}}},
      {"delete markers without files", "Mask", kEnumFolders | kEnumDeleteMarkers,
       {{kEnumFolder, "Sub"}, {kEnumDeleteMarker, "gone.txt"}, {kEnumDone, ""}}},
      {"block order", nullptr, kEnumFiles | kEnumRecurse | kEnumBlockOrder,
       {{kEnumFile, "top.txt"}, {kEnumFile, "Mask\\Sub\\deep.txt"}, {kEnumFile, "Mask\\file.txt"}, {kEnumDone, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(List(archive.handle, c.mask, c.flags), c.expected);
  }
}

// The names were added in block order, which makes the two orders look alike; the list is
// rearranged first to tell them apart.
TEST_F(ArchiveEnumerator, BlockOrderSortsByBlock) {
  // Listfile order is the order names were added; move the last name to the front.
  std::vector<Corvanta::Varko::ListfileName>& names = archive.object->nameList;
  // Each call moves the last name to the front: top, deep, file, gone becomes gone, top, deep,
  // file and then file, gone, top, deep. The marker is not reported, which leaves file, top, deep.
  std::rotate(names.begin(), names.end() - 1, names.end());
  std::rotate(names.begin(), names.end() - 1, names.end());
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles | kEnumRecurse),
            (Listing{{kEnumFile, "Mask\\file.txt"}, {kEnumFile, "top.txt"}, {kEnumFile, "Mask\\Sub\\deep.txt"},
                     {kEnumDone, ""}}));
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles | kEnumRecurse | kEnumBlockOrder),
            (Listing{{kEnumFile, "top.txt"}, {kEnumFile, "Mask\\Sub\\deep.txt"}, {kEnumFile, "Mask\\file.txt"},
                     {kEnumDone, ""}}));
}

// With 7 bytes the name is cut to 6 characters and still terminated, and the result says so; with
// 8 it fits exactly.
TEST_F(ArchiveEnumerator, ANameThatDoesNotFitEndsTheEnumeration) {
  // "top.txt" needs 8 bytes with its terminator.
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles, 7), (Listing{{kEnumNameTooLong, "top.tx"}, {kEnumDone, ""}}));
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles, 8), (Listing{{kEnumFile, "top.txt"}, {kEnumDone, ""}}));
}

// With names missing, listfile order is refused at the open. Block order still reports what it can
// but ends with kEnumDoneIncomplete, so a caller has to accept either end result.
TEST_F(ArchiveEnumerator, IncompleteNamesRefuseListfileOrderAndEndBlockOrderWithOne) {
  archive.object->namesComplete = 0;
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles), (Listing{{~0u, "refused"}}));
  EXPECT_EQ(List(archive.handle, nullptr, kEnumFiles | kEnumBlockOrder),
            (Listing{{kEnumFile, "top.txt"}, {kEnumDoneIncomplete, ""}}));
}

// Neither files nor folders are selected. Delete markers are only an addition to one of those, and
// recursion only widens the search, so together they are refused.
TEST_F(ArchiveEnumerator, RefusesFlagsThatReportNothing) {
  Corvanta::Varko::Enumerator* enumerator = nullptr;
  EXPECT_FALSE(SFileOpenArchiveEnumerator(archive.handle, nullptr, kEnumRecurse | kEnumDeleteMarkers, &enumerator));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ArchiveTest::Newest().text, "SFileOpenArchiveEnumerator- SFILE_ERROR_INVALID_PARAMETER");
  // Closing null succeeds, so a caller may close without checking whether the open worked.
  EXPECT_TRUE(SFileCloseEnumerator(nullptr));
}

// The view's sub-path acts as its root: top.txt lies outside and is missing, and "Mask\\" is gone
// from the names although no mask is given.
TEST_F(ArchiveEnumerator, AViewReportsNamesRelativeToItsSubPath) {
  ArchiveHandle view = 0;
  ASSERT_TRUE(SFileOpenArchiveView(archive.handle, "Mask", 1, &view));
  EXPECT_EQ(List(view, nullptr, kEnumFiles | kEnumRecurse),
            (Listing{{kEnumFile, "Sub\\deep.txt"}, {kEnumFile, "file.txt"}, {kEnumDone, ""}}));
  EXPECT_TRUE(SFileCloseArchive(view));
}

class DirectoryEnumerator : public Corvanta::Test::TempDirTest {};

// Each folder's files come first, then its subfolders one by one, each followed at once by its own
// contents. So a/one.txt precedes a/m, and all of a/m precedes a/z. Unlike an archive, a directory
// reports folders without a mask.
TEST_F(DirectoryEnumerator, ReportsFilesFirstThenEachFolderAfterItsWalk) {
  // Made before "m", so the order of creation differs from the sorted order the listing must show.
  temp.MakeFolder("root/a/z");
  temp.MakeFolder("root/a/m");
  temp.WriteFile("root/top.txt", "t");
  temp.WriteFile("root/a/one.txt", "1");
  temp.WriteFile("root/a/m/m.txt", "m");
  temp.WriteFile("root/a/z/z.txt", "z");
  ArchiveHandle directory = 0;
  ASSERT_TRUE(Corvanta::Varko::OpenDirectoryArchive(temp.Join("root").c_str(), 0, 0, &directory));
  // A walk that adds folders sorts the folder queue, so "m" comes before "z" whatever the walk's order.
  EXPECT_EQ(List(directory, nullptr, kEnumFiles | kEnumFolders | kEnumRecurse),
            (Listing{{kEnumFile, "top.txt"},
                     {kEnumFolder, "a"},
                     {kEnumFile, "a/one.txt"},
                     {kEnumFolder, "a/m"},
                     {kEnumFile, "a/m/m.txt"},
                     {kEnumFolder, "a/z"},
                     {kEnumFile, "a/z/z.txt"},
                     {kEnumDone, ""}}));
  // As in archives, names are relative to the mask: "one.txt" and not "a/one.txt".
  EXPECT_EQ(List(directory, "a", kEnumFiles), (Listing{{kEnumFile, "one.txt"}, {kEnumDone, ""}}));
  EXPECT_EQ(List(directory, "a/m", kEnumFiles | kEnumFolders), (Listing{{kEnumFile, "m.txt"}, {kEnumDone, ""}}));
  // A mask that names no existing folder is refused at the open; it does not give an empty
  // listing.
  EXPECT_EQ(List(directory, "missing", kEnumFiles), (Listing{{~0u, "refused"}}));
  EXPECT_TRUE(SFileCloseArchive(directory));
}

}  // namespace
