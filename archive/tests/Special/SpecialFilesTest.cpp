// The library's own files read at table load: "(attributes)" of every length rule, "(listfile)"
// from the archive itself, and the patch-metadata lookup.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Hash.h"
#include "Corvanta/Test/TempDir.h"
#include "Listfile/ListfileNames.h"
#include "Open/ArchiveFiles.h"
#include "Special/SpecialFiles.h"
#include "Tables/Tables.h"

using namespace Corvanta::Varko;
using ArchiveFiles::Bytes;

namespace {

// An archive of `files` ordinary files and one special file with the given content, stored plainly
// after the tables; the special file is the last block.
Bytes WithSpecialFile(size_t files, const char* name, const Bytes& content) {
  TablesTest::ArchivePlan plan;
  plan.files = TablesTest::SomeFiles(files);
  // The tables must end before 1 MiB: the resize below sets the exact length of the archive, so it
  // would cut off anything reaching further. The gap between them is filled with zeros.
  const uint64_t position = 0x100000;
  // Equal stored and plain sizes with no flag but kFileExists let the content be read back byte
  // for byte. Being pushed last gives the entry block index `files`.
  plan.files.push_back({name, position, uint32_t(content.size()), uint32_t(content.size()), kFileExists});
  Bytes bytes = TablesTest::Build(plan).bytes;
  bytes.resize(position + content.size());
  std::copy(content.begin(), content.end(), bytes.begin() + position);
  return bytes;
}

// An 8-byte header (100, then the flags, both little-endian) and a body of one repeated byte. The
// constructor fills the header too, so the two stores must come after it. With bodySize 20 the
// result is 28 bytes.
Bytes Attributes(uint32_t flags, size_t bodySize, uint8_t fill) {
  Bytes b(8 + bodySize, fill);
  Corvanta::ByteOrder::StoreLe32(b.data(), 100);
  Corvanta::ByteOrder::StoreLe32(b.data() + 4, flags);
  return b;
}

struct AttributesCase {
  const char* name;
  size_t files;  // blocks = files + 1
  uint32_t flags;
  // Bytes after the 8-byte header.
  size_t body;
  bool accepted;
};

// WithParamInterface rather than TestWithParam, because TempDirTest already brings the
// testing::Test base and a second one would make it ambiguous.
class AttributesFile : public Corvanta::Test::TempDirTest, public testing::WithParamInterface<AttributesCase> {};

TEST_P(AttributesFile, IsTakenOnlyWithTheLengthItsFlagsGive) {
  const AttributesCase& c = GetParam();
  const std::string path =
      ArchiveFiles::Write(temp, "a.vrk", WithSpecialFile(c.files, "(attributes)", Attributes(c.flags, c.body, 0x11)));
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle));
  Archive* archive = ArchiveFiles::ArchiveOf(handle);
  // Capturing starts after the open, so `errors` holds just what the table load prints.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(InitializeTables(archive));
  const std::string errors = testing::internal::GetCapturedStderr();
  FileEntry first;
  ASSERT_TRUE(GetFileEntry(&first, archive, 0));
  if (c.accepted) {
    EXPECT_EQ(errors, "");
    // Unknown flags are not recorded: 0x11 leaves 0x1.
    EXPECT_EQ(archive->attributesPresent, c.flags & 0xF);
    EXPECT_EQ(first.crc32, (c.flags & 1) ? 0x11111111u : 0u);
    // The fill 0x11 has its lowest bit set, so block 0 reads as 1 from a bitmap; as a four-byte
    // value it is nonzero, which gives 1 as well.
    EXPECT_EQ(first.deltaFlag, (c.flags & 8) ? 1 : 0);
  } else {
    // A refused file does not fail the load: InitializeTables returned true above, and the entries
    // merely stay without attributes.
    EXPECT_NE(errors.find("Unable to read extra attributes"), std::string::npos);
    EXPECT_EQ(archive->attributesPresent, 0);
    EXPECT_EQ(first.crc32, 0u);
  }
  EXPECT_TRUE(SFileCloseArchive(handle));
}

// Flags 1, 2 and 4 add 4, 8 and 16 bytes per block, flag 8 a bitmap: five blocks with 0xF take 5 *
// 28 + 1 = 141. Nine blocks fit one bitmap byte and ten need two, as if one block had no bit. Flag
// 8 may also take four bytes per block, so 0x9 passes with 40. An unknown flag lets the body be
// longer than the known ones need, but not beyond 512 bytes per block: 1025 for two blocks is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Lengths, AttributesFile,
    testing::Values(AttributesCase{"CrcExactly", 4, 0x1, 5 * 4, true},
                    AttributesCase{"CrcWithOneByteMore", 4, 0x1, 5 * 4 + 1, false},
                    AttributesCase{"CrcWithOneByteMoreAndAnUnknownFlag", 4, 0x11, 5 * 4 + 1, true},
                    AttributesCase{"CrcOneByteShort", 4, 0x1, 5 * 4 - 1, false},
                    AttributesCase{"AllFourBlocks", 4, 0xF, 5 * (4 + 8 + 16) + 1, true},
                    AttributesCase{"DeltaOfNineBlocksInOneByte", 8, 0x8, 1, true},
                    AttributesCase{"DeltaOfTenBlocksInTwoBytes", 9, 0x8, 2, true},
                    AttributesCase{"DeltaOfTenBlocksInOneByte", 9, 0x8, 1, false},
                    AttributesCase{"DeltaAsFourBytesPerBlock", 4, 0x9, 5 * 4 + 5 * 4, true},
                    AttributesCase{"JustTheHeader", 4, 0x0, 0, true},
                    AttributesCase{"LargerThan512BytesPerBlock", 1, 0x10, 2 * 512 + 1, false}),
    [](const testing::TestParamInfo<AttributesCase>& info) { return std::string(info.param.name); });

class ListfileOfTheArchive : public Corvanta::Test::TempDirTest {
 protected:
  // Opens the archive and acquires its names; whether they are complete.
  bool NamesComplete(const Bytes& bytes, std::string* errors) {
    const std::string path = ArchiveFiles::Write(temp, "a.vrk", bytes);
    ArchiveHandle handle = 0;
    // EXPECT, since ASSERT needs a function that returns void.
    EXPECT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle));
    Archive* archive = ArchiveFiles::ArchiveOf(handle);
    testing::internal::CaptureStderr();
    bool complete;
    {
      // The lock covers both acquiring and releasing the names, and the inner scope drops it
      // before the archive is closed.
      Corvanta::Lock::ScopedLock lock(archive->lock);
      complete = AcquireListfileNames(archive);
      ReleaseListfileNames(archive);
    }
    *errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(SFileCloseArchive(handle));
    return complete;
  }
};

TEST_F(ListfileOfTheArchive, NamesEveryEntryWhenItListsThemAll) {
  // Built from the same SomeFiles(3) that WithSpecialFile puts into the archive, so the listed
  // names match its entries.
  const std::string text = TablesTest::ListfileOf(TablesTest::SomeFiles(3));
  std::string errors;
  EXPECT_TRUE(NamesComplete(WithSpecialFile(3, "(listfile)", Bytes(text.begin(), text.end())), &errors));
  EXPECT_EQ(errors, "");
  // Without its last line end the last name is lost, and with it its entry's name.
  EXPECT_FALSE(NamesComplete(WithSpecialFile(3, "(listfile)", Bytes(text.begin(), text.end() - 2)), &errors));
  EXPECT_NE(errors.find("has an incomplete listfile"), std::string::npos);
  // An archive without one names nothing.
  TablesTest::ArchivePlan plan;
  plan.files = TablesTest::SomeFiles(2);
  EXPECT_FALSE(NamesComplete(TablesTest::Build(plan).bytes, &errors));
}

TEST(PatchMetadata, FindsNamesWithoutRegardToCaseAndStopsAtAnEmptySlot) {
  // Eight slots, a power of two, so that `& 7` can wrap an index. Fresh slots hold no key, which
  // ends a probe at once.
  std::vector<PatchMetadataSlot> table(8);
  uint8_t md5[16] = {};
  EXPECT_FALSE(LookupPatchMetadata({}, "anything", md5));
  EXPECT_FALSE(LookupPatchMetadata(table, "anything", md5));
  // The key of "data\file.txt": lookup3 of the lower-case name seeded 2 and 1, never 0 below.
  const char lower[] = "data\\file.txt";
  uint32_t primary = 2, secondary = 1;
  Corvanta::Hash::Jenkins(lower, std::strlen(lower), &primary, &secondary);
  // The low six bits are set in every such key, so in this table `home` is 7 and the slot after it
  // wraps to 0.
  const uint64_t key = uint64_t(secondary) << 32 | (primary | 63);
  // Its home slot taken by another key: the probe goes on, wrapping at the end.
  const size_t home = key & 7;
  // Flipping bit 8 makes a different key with the same low three bits, hence the same home slot.
  table[home].key = key ^ 0x100;
  table[(home + 1) & 7].key = key;
  // Just the second slot gets 0xAB, so finding it in the result shows that the probe passed the
  // first one.
  std::memset(table[(home + 1) & 7].md5, 0xAB, 16);
  ASSERT_TRUE(LookupPatchMetadata(table, "DATA\\File.TXT", md5));
  EXPECT_EQ(md5[0], 0xAB);
  // This name also starts at slot 7, meets two foreign keys in 7 and 0, and stops at the empty
  // slot 1.
  EXPECT_FALSE(LookupPatchMetadata(table, "data\\other.txt", md5));
}

}  // namespace

namespace {

TEST(AttributesWriter, DeclaresExactlyWhatItWrites) {
  Corvanta::Test::TempDir temp;
  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(System_Varko::OpenDiskFileIO(temp.Join("a.vrk").c_str(), 0, &file));
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileCreateArchive(file, temp.Join("a.vrk").c_str(), 0, 0, &handle));
  // The test gives its own reference back right after creation; the archive goes on using the file
  // for the writes below.
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
  ArchiveFileHandle* data = nullptr;
  ASSERT_TRUE(SFileCreateFile(handle, "data.txt", 5, kFileCompress, &data));
  ASSERT_TRUE(SFileWriteFile(data, "12345", 5));
  ASSERT_TRUE(SFileCloseFile(data));
  {
    ArchiveRef archive;
    ASSERT_TRUE(archive.AcquireLocked(handle));
    // Taken before the write, to show that whatever the writer reserves is given back in full.
    const uint64_t reserved = archive->reserved;
    ASSERT_TRUE(WriteAttributeFile(archive.get()));
    // CRC-32 and MD5 of two blocks, nothing more: no promise of room is left over either.
    FileEntry e;
    ASSERT_TRUE(GetFileEntry(&e, archive.get(), uint32_t(FindBlockIndex(archive.get(), "(attributes)"))));
    // The two blocks are data.txt and the attribute file itself: 8 + 8 + 32 = 48 bytes.
    EXPECT_EQ(e.fileSize, 8u + 2 * 4 + 2 * 16);
    EXPECT_EQ(archive->reserved, reserved);
    ASSERT_TRUE(archive.Release());
  }
  // Called after the inner scope, when the locked reference has been released.
  SFileAbortArchive(handle);
}

}  // namespace
