// Look-ups over several open archives by priority, delete markers hiding lower files, the
// enumerators' orders and results, and the read edges: end of file, short reads, seeks.
#include <string>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

// Small archives are written to a temporary folder, reopened for reading, and checked against
// tables of expected answers. Each fixture does the writing and reopening in SetUp and leaves open
// handles that its tests share with TearDown, which closes those that are still nonzero. The first
// fixture opens three archives at once, so handle 0 searches across them and a real handle limits
// or starts the search. The other two open a single archive, one for enumeration and one for
// reading at and around the end of a file.
class ThreeArchives : public Corvanta::Test::TempDirTest {
 protected:
  // low (priority 1), middle (2), high (3), each written and reopened for reading.
  void SetUp() override {
    struct Plan {
      const char* file;
      std::vector<std::pair<std::string, std::string>> files;
      std::vector<std::string> markers;
    } plans[] = {
        {"low.vrk", {{"shared.txt", "low"}, {"only-low.txt", "low"}, {"hidden.txt", "low"}, {"Dir\\deep.txt", "low"}}, {}},
        {"middle.vrk", {{"shared.txt", "middle"}, {"Dir\\deep.txt", "middle"}}, {"hidden.txt"}},
        {"high.vrk", {{"shared.txt", "high"}}, {"Dir\\deep.txt"}},
    };
    // The index k ties everything together: plan k becomes handles[k] and is later opened with
    // priority k + 1. Each archive is closed here before the next is made, so only the reopened
    // ones take part in the look-ups.
    for (uint32_t k = 0; k < 3; ++k) {
      const std::string path = temp.Join(plans[k].file);
      ArchiveHandle archive = Create(path);
      ASSERT_NE(archive, 0u);
      for (const auto& [name, text] : plans[k].files) ASSERT_TRUE(Write(archive, name, Bytes(text.begin(), text.end())));
      for (const std::string& marker : plans[k].markers) ASSERT_TRUE(SFileCreateDeleteMarker(archive, marker.c_str()));
      ASSERT_TRUE(SFileCloseArchive(archive));
    }
    // Opened in an order unlike their priorities: the priority decides, not the order.
    const uint32_t order[] = {2, 0, 1};
    // High is opened first with priority 3, then low with 1, then middle with 2. If the library
    // ranked archives by time of opening, either first or last, the expected order high, middle,
    // low would not come out.
    for (const uint32_t k : order) {
      handles[k] = Open(temp.Join(plans[k].file), 0, k + 1);
      ASSERT_NE(handles[k], 0u);
    }
  }
  // Zero handles are skipped because a test may have closed an archive itself, and because a fatal
  // failure in SetUp can leave some unopened while this still runs.
  void TearDown() override {
    for (ArchiveHandle& handle : handles)
      if (handle) {
        EXPECT_TRUE(SFileCloseArchive(handle));
      }
  }

  // Read answers empty bytes for a failure and for an empty file alike, so the text "<failed>"
  // keeps the two apart. A `where` of 0 searches all open archives.
  std::string ReadText(ArchiveHandle where, const char* name, uint32_t flags = 0) {
    bool ok = false;
    const Bytes bytes = Read(where, name, &ok, flags);
    return ok ? std::string(bytes.begin(), bytes.end()) : "<failed>";
  }

  ArchiveHandle handles[3] = {};  // low, middle, high
};

TEST_F(ThreeArchives, TheHighestPriorityDecidesAndMarkersHideWhatIsBelow) {
  struct Case {
    const char* name;
    const char* text;        // "<failed>": not found
    int foundIn;             // index into handles; -1 none
  } cases[] = {
      {"shared.txt", "high", 2},
      {"only-low.txt", "low", 0},
      {"hidden.txt", "<failed>", -1},  // marker in middle over the file in low
      {"Dir\\deep.txt", "<failed>", -1},
      {"Dir/deep.txt", "<failed>", -1},  // the same name with the other separator
      {"missing.txt", "<failed>", -1},
  };
  // Every name is tried by reading, by SFileHasFile and, where nothing should be found, by a bare
  // open, so the three routes must agree. For "Dir\\deep.txt" the marker in high wins over the
  // files in both middle and low.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadText(0, c.name), c.text);
    ArchiveHandle found = 0;
    EXPECT_EQ(SFileHasFile(0, c.name, 0, &found), c.foundIn < 0 ? kLookupNotFound : kLookupArchived);
    if (c.foundIn >= 0) {
      EXPECT_EQ(found, handles[c.foundIn]);
    } else {
      ArchiveFileHandle* cell = nullptr;
      // A name hidden by a marker and a name that no archive holds give the same result and the
      // same last error, so a caller cannot tell them apart here.
      EXPECT_EQ(SFileOpenFile(0, c.name, 0, &cell), kFileResultFailed);
      EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
    }
  }
  // One archive alone sees only itself; "below" starts under the given one.
  EXPECT_EQ(ReadText(handles[0], "hidden.txt"), "low");
  EXPECT_EQ(ReadText(handles[1], "shared.txt"), "middle");
  EXPECT_EQ(ReadText(handles[2], "only-low.txt"), "<failed>");
  EXPECT_EQ(ReadText(handles[2], "shared.txt", kOpenBelow), "middle");
  EXPECT_EQ(ReadText(handles[1], "shared.txt", kOpenBelow), "low");
  // The search begins under high, so high's own marker is not consulted and middle's copy is
  // found. The next line does the same one step down: middle's marker is passed over and low's
  // file answers.
  EXPECT_EQ(ReadText(handles[2], "Dir\\deep.txt", kOpenBelow), "middle");
  EXPECT_EQ(ReadText(handles[1], "hidden.txt", kOpenBelow), "low");
  // The handles themselves order by priority.
  EXPECT_EQ(SFileGetNextArchiveByPriority(0), handles[2]);
  EXPECT_EQ(SFileGetNextArchiveByPriority(handles[2]), handles[1]);
  EXPECT_EQ(SFileGetNextArchiveByPriority(handles[1]), handles[0]);
}

TEST_F(ThreeArchives, AClosedArchiveNoLongerAnswers) {
  const ArchiveHandle closed = handles[2];
  ASSERT_TRUE(SFileCloseArchive(closed));
  // Cleared so that TearDown does not close the same handle a second time.
  handles[2] = 0;
  EXPECT_EQ(ReadText(0, "shared.txt"), "middle");
  // The marker went away with its archive, so a name that was hidden before now resolves to
  // middle's file.
  EXPECT_EQ(ReadText(0, "Dir\\deep.txt"), "middle");
  ArchiveFileHandle* cell = nullptr;
  // The old handle value must be refused, not treated like 0, which would find the name in middle.
  EXPECT_EQ(SFileOpenFile(closed, "shared.txt", 0, &cell), kFileResultFailed);
  EXPECT_EQ(SFileGetNextArchiveByPriority(0), handles[1]);
}

class Enumeration : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    const std::string path = temp.Join("enum.vrk");
    ArchiveHandle archive = Create(path);
    ASSERT_NE(archive, 0u);
    // Written out of name order: the listfile is sorted, the blocks keep this order.
    for (const char* name : {"b.txt", "Folder\\Sub\\z.txt", "a.txt", "Folder\\y.txt", "Folder\\Sub\\x.txt"})
      ASSERT_TRUE(Write(archive, name, Bytes{1, 2, 3}));
    // The marker comes back from the enumerator only when kEnumDeleteMarkers is asked for; the
    // cases without that flag expect no "gone.txt".
    ASSERT_TRUE(SFileCreateDeleteMarker(archive, "Folder\\gone.txt"));
    ASSERT_TRUE(SFileCloseArchive(archive));
    handle = Open(path);
    ASSERT_NE(handle, 0u);
  }
  void TearDown() override {
    if (handle) {
      EXPECT_TRUE(SFileCloseArchive(handle));
    }
  }
  ArchiveHandle handle = 0;
};

using Listed = std::vector<std::pair<std::string, uint32_t>>;

// Names are listed relative to the mask folder, so "Folder\\Sub\\x.txt" becomes "Sub\\x.txt" under
// "Folder". In listfile order the Sub files precede "Folder\\y.txt", while block order follows the
// writes in SetUp.
TEST_F(Enumeration, OrdersMasksAndResults) {
  const uint32_t files = kEnumFiles | kEnumRecurse;
  struct Case {
    const char* name;
    const char* mask;
    uint32_t flags;
    Listed expected;
  } cases[] = {
      {"listfile order", nullptr, files,
       {{"a.txt", kEnumFile}, {"b.txt", kEnumFile}, {"Folder\\Sub\\x.txt", kEnumFile}, {"Folder\\Sub\\z.txt", kEnumFile},
        {"Folder\\y.txt", kEnumFile}}},
      {"block order", nullptr, files | kEnumBlockOrder,
       {{"b.txt", kEnumFile}, {"Folder\\Sub\\z.txt", kEnumFile}, {"a.txt", kEnumFile}, {"Folder\\y.txt", kEnumFile},
        {"Folder\\Sub\\x.txt", kEnumFile}}},
      {"top level only", nullptr, kEnumFiles, {{"a.txt", kEnumFile}, {"b.txt", kEnumFile}}},
      {"a folder, its names relative", "Folder", kEnumFiles, {{"y.txt", kEnumFile}}},
      {"a folder with '/' and sub-folders", "Folder/", kEnumFiles | kEnumFolders,
       {{"Sub", kEnumFolder}, {"y.txt", kEnumFile}}},
      {"folders and files below", "Folder", kEnumFiles | kEnumFolders | kEnumRecurse,
       {{"Sub", kEnumFolder}, {"Sub\\x.txt", kEnumFile}, {"Sub\\z.txt", kEnumFile},
        {"y.txt", kEnumFile}}},
      {"delete markers", "Folder", kEnumFiles | kEnumDeleteMarkers,
       {{"gone.txt", kEnumDeleteMarker}, {"y.txt", kEnumFile}}},
      {"no folder with an empty mask", nullptr, kEnumFolders | kEnumRecurse, {}},
      {"a mask that matches nothing", "Nowhere", files, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Enumerate leaves this untouched when the enumerator does not open. That separates a proper
    // empty list from a failed open in the cases that expect no names.
    uint32_t done = ~0u;
    Listed listed = Enumerate(handle, c.mask, c.flags, &done);
    EXPECT_EQ(listed, c.expected);
    EXPECT_EQ(done, kEnumDone);
  }
}

TEST_F(Enumeration, ShortBuffersAndBadFlags) {
  uint32_t done = ~0u;
  // "a.txt" needs 6 bytes with its terminator.
  Listed listed = Enumerate(handle, nullptr, kEnumFiles, &done, 5);
  // The one entry is the too-long result itself: Enumerate records it, asks once more for the
  // final result and stops. With 6 bytes both top-level names fit.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].second, kEnumNameTooLong);
  EXPECT_EQ(done, kEnumDone);  // the enumeration is over
  EXPECT_EQ(Enumerate(handle, nullptr, kEnumFiles, &done, 6).size(), 2u);

  Corvanta::Varko::Enumerator* enumerator = nullptr;
  // Recursion alone names no kind of entry to list, so the open is refused and the pointer stays
  // null.
  EXPECT_FALSE(SFileOpenArchiveEnumerator(handle, nullptr, kEnumRecurse, &enumerator));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(enumerator, nullptr);
  EXPECT_FALSE(SFileOpenArchiveEnumerator(0x12345678, nullptr, kEnumFiles, &enumerator));
  EXPECT_TRUE(SFileCloseEnumerator(nullptr));
}

class ReadEdges : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    const std::string path = temp.Join("edges.vrk");
    ArchiveHandle archive = Create(path);
    ASSERT_NE(archive, 0u);
    ASSERT_TRUE(Write(archive, "sectors.bin", content));
    ASSERT_TRUE(Write(archive, "plain.bin", content, 0));
    ASSERT_TRUE(Write(archive, "empty.bin", {}));
    ASSERT_TRUE(SFileCloseArchive(archive));
    handle = Open(path);
    ASSERT_NE(handle, 0u);
  }
  void TearDown() override {
    if (handle) {
      EXPECT_TRUE(SFileCloseArchive(handle));
    }
  }
  // 12,388 bytes: three stretches of 4,096 and a tail of 100, so reads meet full blocks and a
  // short last one. The fixed seed gives every test the same bytes to compare with.
  const Bytes content = Content(3 * 4096 + 100, 9);
  ArchiveHandle handle = 0;
};

// The compressed and the plain copy hold the same content and must behave alike, so one set of
// expectations runs over both.
TEST_F(ReadEdges, EndOfFileShortReadsAndSeeks) {
  for (const char* name : {"sectors.bin", "plain.bin"}) {
    SCOPED_TRACE(name);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(handle, name, 0, &cell), kFileResultArchived);
    const uint32_t size = uint32_t(content.size());
    EXPECT_EQ(SFileGetFileSize(cell), size);
    Bytes buffer(200);
    uint32_t count = 0;

    // Seeks: from the start, from here (before the start becomes 0), from the end.
    struct Seek {
      int64_t distance;
      uint32_t method;
      uint32_t position;
    } seeks[] = {{4, kSeekBegin, 4},       {-10, kSeekCurrent, 0},      {4095, kSeekCurrent, 4095},
                 {-40, kSeekEnd, size - 40}, {-int64_t(size) - 5, kSeekEnd, 0}, {4000, 7, 4000}};
    // The rows run in sequence on one handle, so each relative seek depends on the row before: 4 -
    // 10 stops at 0, then 0 + 4095 gives 4095. The last row passes a method outside the named
    // three from position 0 and expects 4000, not a place counted from the end.
    for (const Seek& s : seeks) {
      EXPECT_EQ(SFileSetFilePointer(cell, s.distance, s.method), s.position) << s.distance << " " << s.method;
    }
    // Reads across a sector boundary from an odd position give the right bytes.
    ASSERT_EQ(SFileSetFilePointer(cell, 4090, kSeekBegin), 4090u);
    // The read covers 4090 to 4289: 6 bytes before offset 4096 and 194 after it.
    ASSERT_TRUE(SFileReadFile(cell, buffer.data(), 200, &count));
    EXPECT_EQ(count, 200u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin() + 4090));

    // 100 asked with 40 left: 40 read, position at the end, last error 38, the call succeeds.
    ASSERT_EQ(SFileSetFilePointer(cell, -40, kSeekEnd), size - 40);
    ASSERT_TRUE(SFileReadFile(cell, buffer.data(), 100, &count));
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(SFileGetLastError(), Corvanta::Error::kArchiveEndOfFile);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 40, content.end() - 40));
    // At the end: with a count true and 0, without one false; past the end the same.
    EXPECT_TRUE(SFileReadFile(cell, buffer.data(), 10, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SFileGetLastError(), Corvanta::Error::kArchiveEndOfFile);
    // Without a count the caller could not learn that nothing was read, so the return value has to
    // say it.
    EXPECT_FALSE(SFileReadFile(cell, buffer.data(), 10, nullptr));
    // Only the start is a hard limit: a seek past the end keeps its position, 13,388 here, and it
    // is the read that then finds nothing.
    EXPECT_EQ(SFileSetFilePointer(cell, 1000, kSeekEnd), size + 1000);
    EXPECT_TRUE(SFileReadFile(cell, buffer.data(), 10, &count));
    EXPECT_EQ(count, 0u);
    // And back to the start reads the beginning again.
    EXPECT_EQ(SFileSetFilePointer(cell, 0, kSeekBegin), 0u);
    ASSERT_TRUE(SFileReadFile(cell, buffer.data(), 200, &count));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin()));
    EXPECT_TRUE(SFileCloseFile(cell));
  }
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(handle, "empty.bin", 0, &cell), kFileResultArchived);
  EXPECT_EQ(SFileGetFileSize(cell), 0u);
  // Starts nonzero so that the 0 checked below must have been written by the call.
  uint32_t count = 7;
  uint8_t byte = 0;
  EXPECT_TRUE(SFileReadFile(cell, &byte, 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST_F(ReadEdges, AWholeReadInOddPiecesMatches) {
  // 4095 and 4097 fall just short of and just over 4096, so the piece edges drift across the block
  // edges. With 4097 the reads give three full pieces, then 97 bytes, then 0. That final 0 ends
  // the loop, since a read at the end still returns true.
  for (const uint32_t piece : {1u, 7u, 4095u, 4097u}) {
    SCOPED_TRACE(piece);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(handle, "sectors.bin", 0, &cell), kFileResultArchived);
    Bytes read;
    Bytes buffer(piece);
    uint32_t count = 0;
    while (SFileReadFile(cell, buffer.data(), piece, &count) && count) read.insert(read.end(), buffer.begin(), buffer.begin() + count);
    EXPECT_EQ(read, content);
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

}  // namespace
