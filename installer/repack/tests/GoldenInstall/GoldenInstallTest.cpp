// Whole installs of a file list: source archives made with the packer, a list with a plain-file,
// a fork and an archive target and every converter, run through every install step into a
// temporary folder, and what the install leaves compared byte for byte with what it must be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Repack/Test/FileListInstall.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/Test/TempDir.h"
#include "GoldenInstall/Product.h"

namespace Corvanta::Installer::GoldenTest {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// Every regular file below the folder, relative to it with '/' separators.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
    if (item.is_regular_file()) files.insert(std::filesystem::relative(item.path(), folder).string());
  return files;
}

std::string ReadDisk(const std::string& path) { return Corvanta::Test::TempDir::ReadFile(path); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The large file holds the pattern, compared piece by piece.
void ExpectPattern(const std::string& path, uint64_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  Bytes piece(4u << 20);
  uint64_t at = 0;
  bool same = true;
  for (size_t n; same && (n = std::fread(piece.data(), 1, piece.size(), file)) > 0; at += n)
    same = Bytes(piece.begin(), piece.begin() + ptrdiff_t(n)) == PatternBytes(at, n);
  std::fclose(file);
  EXPECT_TRUE(same) << "differs in the piece at " << at;
  EXPECT_EQ(at, size);
}

// A committed install ends its commit: the next install into the same folder commits too.
TEST_F(GoldenInstallTest, AnInstallOverAnEarlierOneCommitsToo) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Corvanta::Test::FileListInstall install(game, installer);
    ASSERT_EQ(install.Load(product.FileList()).level, InstallerStatus::kSuccess);
    EXPECT_TRUE(install.Run()) << install.Report();
  }
}

TEST_F(GoldenInstallTest, EveryTargetAndConverterInstallsByteExact) {
  Corvanta::Test::FileListInstall install(game, installer);
  const InstallerStatus loaded = install.Load(product.FileList());
  ASSERT_EQ(loaded.level, InstallerStatus::kSuccess) << loaded.message;
  ASSERT_TRUE(install.Run()) << install.Report();
  EXPECT_TRUE(install.Collected().empty()) << install.Report();
  // The estimate counts at least every byte written into plain files.
  EXPECT_GE(uint64_t(install.DiskSpace()), kLargeSize + kBigSize);

  const std::map<std::string, std::string> plainFiles = {
      {"Files/stored.txt", AsText(product.stored)},
      {"Files/zlib.txt", AsText(product.zlib)},
      {"Files/bzip2.txt", AsText(product.bzip2)},
      {"Files/lzma.txt", AsText(product.lzma)},
      {"Files/secret.txt", AsText(product.secret)},
      {"Files/big.bin", AsText(product.big)},
      {"Files/copied.txt", AsText(product.zlib)},
      {"Audio/theme.wav", AsText(product.themeWav)},
      {"ReadMe.txt", AsText(product.readme)},
      {"Audio/jingle.wav", AsText(product.jingleWav)},
      {"Files/level.dat", AsText(product.level3)},
      {"Saves/empty.sav", ""},
      {"Game", AsText(product.dataFork)},
      {".Game.rsrc", AsText(product.resourceFork)},
  };
  for (const auto& [name, bytes] : plainFiles) {
    SCOPED_TRACE(name);
    const std::string installed = ReadDisk(game + "/" + name);
    EXPECT_EQ(installed.size(), bytes.size());
    EXPECT_TRUE(installed == bytes);
  }
  ExpectPattern(game + "/Movie/intro.bin", kLargeSize);
  uint8_t finder[Platform::kFinderInfoSize];
  ASSERT_EQ(Platform::ReadFinderInfo((game + "/Game").c_str(), finder), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(finder), 10), std::string("APPLGRV2\x24\x00", 10));

  // Nothing else: no temporary name, sidecar or backup is left behind.
  std::set<std::string> expected = {"Movie/intro.bin", "Data/Game.vrk"};
  for (const auto& entry : plainFiles) expected.insert(entry.first);
  // Where the file system refuses attributes, the Finder information is a sidecar too.
  if (Corvanta::Test::TempDir::Exists(Platform::FinderInfoSidecarPath(game + "/Game")))
    expected.insert(".Game.finderinfo");
  EXPECT_EQ(FilesBelow(game), expected);

  std::string error;
  ArchiveHandle built = 0, data = 0;
  ASSERT_TRUE(Pack::OpenArchive(game + "/Data/Game.vrk", &built, &error)) << error;
  ASSERT_TRUE(Pack::OpenArchive(installer + "/Data.vrk", &data, &error)) << error;
  struct ArchiveCase {
    const char* name;
    Bytes bytes;
    bool compressed;
  } const entries[] = {
      {"Text\\zlib.txt", product.zlib, true},
      {"Text\\secret.txt", product.secret, true},
      {"Text\\stored.txt", product.stored, true},
      {"Text\\bzip2.txt", product.bzip2, true},
      {"Audio\\theme.ogg", product.theme, false},  // already packed: stored as it is
      {"Audio\\theme.wav", product.themeWav, true},
      {"ReadMe.txt", product.readme, true},
      {"Files\\level.dat", product.level2, true},
      {"Empty.txt", {}, false},
  };
  for (const ArchiveCase& c : entries) {
    SCOPED_TRACE(c.name);
    const ReadEntry read = ReadContent(built, c.name);
    ASSERT_TRUE(read.found);
    EXPECT_TRUE(read.bytes == c.bytes);
    const StoredEntry stored = ReadStored(built, c.name);
    EXPECT_EQ(stored.entry.flags & kEnciphered, 0u);
    EXPECT_EQ((stored.entry.flags & kFileCompressMask) != 0, c.compressed);
    if (c.compressed) {
      EXPECT_LT(stored.entry.storedSize, stored.entry.fileSize);
    }
  }
  // The block copy took the stored bytes and the entry as they are in the source.
  const StoredEntry copied = ReadStored(built, "Text\\zlib.txt");
  const StoredEntry source = ReadStored(data, "Files\\zlib.txt");
  EXPECT_TRUE(copied.stored == source.stored);
  EXPECT_EQ(copied.entry.flags, source.entry.flags);
  EXPECT_EQ(copied.entry.crc32, source.entry.crc32);
  EXPECT_EQ(0, std::memcmp(copied.entry.md5, source.entry.md5, 16));

  // The archive names exactly these files and the delete marker.
  Varko::Enumerator* enumerator = nullptr;
  ASSERT_TRUE(SFileOpenArchiveEnumerator(built, nullptr, kEnumRecurse | kEnumFiles | kEnumDeleteMarkers, &enumerator));
  std::set<std::string> names, markers;
  char name[1024];
  uint32_t kind;
  while ((kind = SFileEnumeratorNext(enumerator, name, sizeof name)) == kEnumFile || kind == kEnumDeleteMarker)
    (kind == kEnumFile ? names : markers).insert(name);
  EXPECT_EQ(kind, kEnumDone) << "the listfile names every entry";
  EXPECT_TRUE(SFileCloseEnumerator(enumerator));
  std::set<std::string> expectedNames;
  for (const ArchiveCase& c : entries) expectedNames.insert(c.name);
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(markers, std::set<std::string>{"Gone.txt"});
  EXPECT_TRUE(SFileCloseArchive(data));
  EXPECT_TRUE(SFileCloseArchive(built));
}

// An install whose work fails reports the failure, names what failed, and takes back every file it
// made: the folder is as empty afterwards as before.
TEST_F(GoldenInstallTest, AFailedRepackStopsTheInstallAndLeavesNothing) {
  struct Case {
    const char* name;
    std::string repack;
    const char* named;  // in the collected error
  } const cases[] = {
      {"a missing input", "<repack from='Files\\missing.txt' size='10'/>", "missing.txt"},
      {"a patch made for another file",
       "<repack type='patch' from='Files\\zlib.txt' input1='Files\\level.bsdp' to='Files\\level.dat' size='10'/>",
       "level"},
      {"a digest the input does not have",
       "<repack type='patch' from='Files\\level.dat' input1='Files\\level.bsdp' md5_input1='" +
           Hex(product.level1) + "' size='10'/>",
       "level.bsdp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> before = FilesBelow(game);
    Corvanta::Test::FileListInstall install(game, installer);
    const std::string list = "<install><target location='user'>"
                             "<archive origin='installer' path='Data.vrk' channel='0'>"
                             "<archive origin='installer' path='Patch.vrk' channel='1'>"
                             "<repack_into type='file'><repack from='Files\\stored.txt' size='30000'/>" +
                             c.repack +
                             "<repack from='Files\\zlib.txt' size='50000'/></repack_into>"
                             "<repack_into type='vrk' container='Data\\Game.vrk'>"
                             "<repack from='Files\\stored.txt' size='30000'/></repack_into>"
                             "</archive></archive></target></install>";
    ASSERT_EQ(install.Load(list).level, InstallerStatus::kSuccess);
    EXPECT_FALSE(install.Run());
    EXPECT_EQ(install.FailedStep(), "execute");
    ASSERT_FALSE(install.Collected().empty());
    const InstallerStatus& failure = install.Collected().back();
    EXPECT_EQ(failure.level, InstallerStatus::kError);
    EXPECT_NE(failure.message.find(c.named), std::string::npos) << failure.message;
    EXPECT_EQ(FilesBelow(game), before);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::GoldenTest
