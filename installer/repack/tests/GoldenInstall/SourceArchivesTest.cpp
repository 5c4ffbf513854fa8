// The source archives of the whole-install tests hold what they claim: every codec in its
// sectors, an enciphered entry that the library reads but refuses to copy block for block, and a
// large entry that is small on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "GoldenInstall/Product.h"

namespace Corvanta::Installer::GoldenTest {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

TEST_F(GoldenInstallTest, SourceArchivesHoldEveryPacking) {
  std::string error;
  ArchiveHandle data = 0;
  ASSERT_TRUE(Pack::OpenArchive(installer + "/Data.vrk", &data, &error)) << error;
  std::set<uint8_t> methods;
  for (const SourceEntry& entry : product.Data()) {
    SCOPED_TRACE(entry.name);
    const StoredEntry stored = ReadStored(data, entry.name);
    ASSERT_TRUE(stored.found);
    EXPECT_TRUE(ReadContent(data, entry.name).bytes == entry.bytes);
    EXPECT_EQ((stored.entry.flags & kEnciphered) != 0, entry.packing == Packing::Enciphered);
    // A file that does not shrink is stored as it is, whatever the packing.
    if (entry.packing == Packing::Enciphered || stored.entry.storedSize >= stored.entry.fileSize) continue;
    // The first sector follows the offset table (unless the file is one unit) and starts with its
    // method.
    uint32_t first = 0;
    if (!(stored.entry.flags & kFileSingleUnit)) std::memcpy(&first, stored.stored.data(), 4);
    ASSERT_LT(first, stored.stored.size());
    EXPECT_EQ(stored.stored[first], SectorMethod(entry.packing));
    methods.insert(stored.stored[first]);
  }
  EXPECT_EQ(methods, (std::set<uint8_t>{SectorMethod(Packing::Zlib), SectorMethod(Packing::Bzip2),
                                        SectorMethod(Packing::Lzma)}));
  ArchiveFileHandle* secret = nullptr;
  ASSERT_EQ(SFileOpenFileEx(data, "Files\\secret.txt", nullptr, kOpenRaw, &secret, nullptr, -1), kFileResultArchived);
  EXPECT_FALSE(SFileCanCopyFileFast(secret, data, kFileCompress, 0));
  EXPECT_TRUE(SFileCloseFile(secret));
  EXPECT_TRUE(SFileCloseArchive(data));
  EXPECT_LT(std::filesystem::file_size(installer + "/Patch.vrk"), 4u << 20);
}

}  // namespace
}  // namespace Corvanta::Installer::GoldenTest
