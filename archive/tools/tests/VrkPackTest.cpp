// The packer's calls: a folder packed and read back whole, the option lists, a pack that cannot
// finish, and extraction of entry names that try to leave their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Test/TempDir.h"

namespace {

using namespace Corvanta::ArchiveTools::VrkPack;
using Corvanta::Test::TempDir;

// Fixture for the tests that touch the disk. Paths are built through the inherited temp, and the
// archives under test come either from MakeArchive, which adds bytes under any name given, or from
// PackFolder, which takes names from real files.
class VrkPackTest : public Corvanta::Test::TempDirTest {
 protected:
  // An archive holding the named files with the given contents.
  std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& files, const Settings& settings = {}) {
    // The name is fixed, so a test can make one archive this way.
    // ReadingAnArchiveLeavesAPlantedBackupUnapplied also builds its backup's file name from it.
    const std::string path = temp.Join("made.vrk");
    ArchiveHandle archive = 0;
    std::string error;
    // EXPECT and not ASSERT here: a gtest ASSERT returns without a value, which does not compile
    // in a function returning a string.
    EXPECT_TRUE(CreateArchive(path, settings, &archive, &error)) << error;
    for (const auto& [name, contents] : files)
      EXPECT_TRUE(AddBytes(archive, name, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), settings,
                           &error))
          << error;
    // Closing belongs to making the archive: callers open the returned path anew, through a second
    // handle. This call takes the path as well, while handles from OpenArchive are closed with
    // SFileCloseArchive.
    EXPECT_TRUE(CloseArchive(archive, path, &error)) << error;
    return path;
  }
};

TEST_F(VrkPackTest, AFolderPacksAndExtractsToTheSameFiles) {
  temp.MakeFolder("in/Data/Deep");
  // 12293 bytes: three whole blocks of 4096 and a tail of 5, so the last block is a short one.
  const std::string big(3 * 4096 + 5, 'x');
  temp.WriteFile("in/top.txt", "top");
  temp.WriteFile("in/empty.bin", "");
  temp.WriteFile("in/Data/Deep/big.txt", big);
  ASSERT_EQ(symlink("/etc/hostname", temp.Join("in/link").c_str()), 0);  // links are not packed

  for (const char* compression : {"none", "zlib,bzip2,lzma,sparse"}) {
    SCOPED_TRACE(compression);
    Settings settings;
    std::string error;
    ASSERT_TRUE(ParseCompression(compression, &settings.compression, &error)) << error;
    settings.formatVersion = 3;
    // The first letter tells the two rounds apart: "none" gives plain.vrk, the other list
    // packed.vrk. They need separate names because PackFolder fails when the archive already
    // exists.
    const std::string archivePath = temp.Join(std::string(compression[0] == 'n' ? "plain" : "packed") + ".vrk");
    PackSummary summary;
    ASSERT_TRUE(PackFolder(temp.Join("in"), archivePath, settings, false, &summary, &error)) << error;
    EXPECT_EQ(summary.files, 3u);
    // 3 bytes of top.txt plus 12293 of big.txt make 12296; empty.bin counts as a file but adds
    // nothing.
    EXPECT_EQ(summary.bytes, 3 + big.size());

    ArchiveHandle archive = 0;
    ASSERT_TRUE(OpenArchive(archivePath, &archive, &error)) << error;
    std::vector<ListedFile> files;
    bool complete = false;
    ASSERT_TRUE(ListFiles(archive, &files, &complete, &error)) << error;
    EXPECT_TRUE(complete);
    std::vector<std::string> names;
    for (const ListedFile& file : files) names.push_back(file.name);
    // Vectors compare in order, so this also fixes the order of the listing, along with '\' as the
    // separator inside the archive.
    EXPECT_EQ(names, (std::vector<std::string>{"Data\\Deep\\big.txt", "empty.bin", "top.txt"}));
    FileCheck check;
    ASSERT_TRUE(ReadBack(archive, "Data\\Deep\\big.txt", nullptr, &check, &error)) << error;
    // The settings leave the choice of checksums untouched, so this shows that both are recorded
    // by default.
    EXPECT_TRUE(check.crcRecorded && check.md5Recorded);
    const std::string out = temp.Join(std::string("out-") + (compression[0] == 'n' ? "plain" : "packed"));
    // The out folder does not exist yet. Extraction has to create it, and Data/Deep below it.
    for (const std::string& name : names) EXPECT_TRUE(ExtractFile(archive, name, out, &error)) << error;
    EXPECT_TRUE(SFileCloseArchive(archive));
    EXPECT_EQ(TempDir::ReadFile(out + "/Data/Deep/big.txt"), big);
    EXPECT_EQ(TempDir::ReadFile(out + "/top.txt"), "top");
    EXPECT_TRUE(TempDir::Exists(out + "/empty.bin"));
    EXPECT_FALSE(TempDir::Exists(out + "/link"));
  }
}

// Data that no compression shrinks (random, as packed media are) and data that does, at one
// partial sector, two and many, under every compression the packer offers: each file extracts to
// its own bytes and verifies against its recorded sums.
TEST_F(VrkPackTest, EveryFilePacksWholeWhateverItsDataAndCompression) {
  // The seed is fixed and the standard defines this generator's output, so a failure repeats with
  // the same data.
  std::mt19937 random(27);
  std::vector<std::pair<std::string, std::string>> files;
  // The sizes are 1000, 4097 and 36871: less than one block of 4096, one block and a single byte,
  // and nine blocks with 7 bytes over.
  for (size_t size : {size_t(1000), size_t(4096 + 1), size_t(9 * 4096 + 7)}) {
    std::string noise(size, '\0'), text;
    for (char& c : noise) c = char(random());
    while (text.size() < size) text += "line " + std::to_string(text.size()) + " of the text\n";
    text.resize(size);
    files.push_back({"noise-" + std::to_string(size) + ".bin", noise});
    files.push_back({"text-" + std::to_string(size) + ".txt", text});
  }
  temp.MakeFolder("in");
  for (const auto& [name, contents] : files) temp.WriteFile("in/" + name, contents);

  for (const char* compression : {"zlib", "zlib-best", "zlib-fast", "bzip2", "lzma", "sparse", "sparse-zlib",
                                  "sparse-bzip2", "zlib,bzip2,lzma,sparse", "none"}) {
    SCOPED_TRACE(compression);
    Settings settings;
    std::string error;
    ASSERT_TRUE(ParseCompression(compression, &settings.compression, &error)) << error;
    // The option text itself, commas included, names the archive and the out folder, so no round
    // meets the files of another.
    const std::string archivePath = temp.Join(std::string(compression) + ".vrk");
    ASSERT_TRUE(PackFolder(temp.Join("in"), archivePath, settings, false, nullptr, &error)) << error;
    ArchiveHandle archive = 0;
    ASSERT_TRUE(OpenArchive(archivePath, &archive, &error)) << error;
    const std::string out = temp.Join(std::string("out-") + compression);
    for (const auto& [name, contents] : files) {
      SCOPED_TRACE(name);
      FileCheck check;
      EXPECT_TRUE(ReadBack(archive, name, nullptr, &check, &error)) << error;
      EXPECT_TRUE(check.crcRecorded && check.md5Recorded);
      EXPECT_TRUE(ExtractFile(archive, name, out, &error)) << error;
      // Compared inside EXPECT_TRUE so that a mismatch does not print up to 36871 bytes of noise,
      // as EXPECT_EQ would.
      EXPECT_TRUE(TempDir::ReadFile(out + "/" + name) == contents);
    }
    EXPECT_TRUE(SFileCloseArchive(archive));
  }
}

// Listing and reading an archive never writes to it: a planted write-cache backup (its digest right,
// its ranges cutting the archive to nothing) stays unapplied and in place.
TEST_F(VrkPackTest, ReadingAnArchiveLeavesAPlantedBackupUnapplied) {
  const std::string path = MakeArchive({{"kept.txt", "kept"}});
  // Taken after MakeArchive has closed the archive, so these are the finished bytes to compare
  // with at the end.
  const std::string before = TempDir::ReadFile(path);
  std::string planted(24, '\0');
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, planted.data(), planted.size());
  // The digest covers the 24 zero bytes only, so it is computed before it is appended. The planted
  // file is 40 bytes long.
  planted.append(reinterpret_cast<const char*>(digest), 16);
  const std::string backup = temp.WriteFile("made.vrk.writeCacheBackup", planted);
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(OpenArchive(path, &archive, &error)) << error;
  std::vector<ListedFile> files;
  bool complete = false;
  EXPECT_TRUE(ListFiles(archive, &files, &complete, &error)) << error;
  EXPECT_EQ(files.size(), 1u);
  FileCheck check;
  EXPECT_TRUE(ReadBack(archive, "kept.txt", nullptr, &check, &error)) << error;
  // Closed before the two files are compared, so that a write made while closing would show as
  // well.
  EXPECT_TRUE(SFileCloseArchive(archive));
  EXPECT_EQ(TempDir::ReadFile(path), before);
  EXPECT_EQ(TempDir::ReadFile(backup), planted);
}

TEST_F(VrkPackTest, OptionLists) {
  struct Case {
    const char* text;
    std::vector<uint8_t> masks;  // empty with ok: no compression
    bool ok;
  } cases[] = {
      {"zlib", {0x02}, true},
      {"zlib,bzip2,lzma,sparse", {0x02, 0x10, 0x12, 0x20}, true},
      {"sparse-zlib,sparse-bzip2", {0x22, 0x30}, true},
      {"none", {}, true},
      {"", {}, false},
      {"zlib,", {}, false},
      {"deflate", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<System_SComp::Step> steps;
    std::string error;
    // A wrong verdict ends the test here, since the masks of a list judged wrongly say nothing.
    // One bad item refuses the whole list, as the trailing comma in "zlib," does.
    ASSERT_EQ(ParseCompression(c.text, &steps, &error), c.ok) << error;
    std::vector<uint8_t> masks;
    // One step per item, in the order given. A joined option is one step with both bits:
    // sparse-zlib is 0x20 | 0x02 = 0x22. But lzma's 0x12 is a value of its own, not bzip2 and zlib
    // together.
    for (const System_SComp::Step& step : steps) masks.push_back(step.mask);
    if (c.ok) EXPECT_EQ(masks, c.masks);
    else EXPECT_FALSE(error.empty());
  }
  uint32_t flags = 0;
  std::string error;
  EXPECT_TRUE(ParseChecksums("md5,crc32", &flags, &error));
  EXPECT_EQ(flags, kChecksumCrc32 | kChecksumMd5);
  // flags still holds both bits from the call before, so "none" must clear them and not just leave
  // them alone.
  EXPECT_TRUE(ParseChecksums("none", &flags, &error));
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(ParseChecksums("sha1", &flags, &error));

  Settings settings;
  // 1536 is 3 * 512: a multiple of 512, but not a power of two.
  settings.sectorSize = 1536;
  EXPECT_FALSE(CheckSettings(settings, &error));
  // Back to the defaults, so that the refused sector size cannot be what fails the next check.
  settings = {};
  settings.rawChunkSize = 4096;  // needs version 3
  EXPECT_FALSE(CheckSettings(settings, &error));
  // Only the version changes between the refusal above and this success, which pins the refusal on
  // the version.
  settings.formatVersion = 3;
  EXPECT_TRUE(CheckSettings(settings, &error)) << error;
}

TEST_F(VrkPackTest, ASummaryIsOptional) {
  temp.MakeFolder("in");
  temp.WriteFile("in/a.txt", "a");
  std::string error;
  EXPECT_TRUE(PackFolder(temp.Join("in"), temp.Join("a.vrk"), {}, false, nullptr, &error)) << error;
  EXPECT_TRUE(TempDir::Exists(temp.Join("a.vrk")));
}

TEST_F(VrkPackTest, APackThatCannotFinishLeavesNoArchive) {
  temp.WriteFile("kept.vrk", "not to be replaced");
  temp.MakeFolder("in");
  temp.WriteFile("in/a.txt", "a");
  PackSummary summary;
  std::string error;
  EXPECT_FALSE(PackFolder(temp.Join("in"), temp.Join("kept.vrk"), {}, false, &summary, &error));
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  EXPECT_EQ(TempDir::ReadFile(temp.Join("kept.vrk")), "not to be replaced");

  EXPECT_FALSE(PackFolder(temp.Join("missing"), temp.Join("new.vrk"), {}, false, &summary, &error));
  EXPECT_FALSE(TempDir::Exists(temp.Join("new.vrk")));
  // A name the archive refuses (a line end cannot be listed) fails the pack part-way.
  temp.WriteFile("in/bad\nname", "b");
  // new.vrk can be used again because the attempt before left nothing there. The check of the
  // error text makes sure that the name is what failed, not an existing archive.
  EXPECT_FALSE(PackFolder(temp.Join("in"), temp.Join("new.vrk"), {}, false, &summary, &error));
  EXPECT_NE(error.find("line end"), std::string::npos) << error;
  EXPECT_FALSE(TempDir::Exists(temp.Join("new.vrk")));
  std::vector<std::string> left;
  // Walks the whole temp folder, since an unfinished pack could leave its working file under a
  // name other than new.vrk. Such names would contain ".partial-".
  ASSERT_TRUE(CollectFiles(temp.Path(), &left, &error));
  for (const std::string& file : left) EXPECT_EQ(file.find(".partial-"), std::string::npos) << file;
}

TEST_F(VrkPackTest, NamesThatLeaveTheFolderAreRefused) {
  // The library stores '/' as '\', so the names with '/' only an outside archive can hold are in
  // SeparatorsOfOutsideNames.
  const char* names[] = {"..\\escaped.txt", "a\\..\\..\\escaped.txt", "\\escaped.txt", "C:\\escaped.txt",
                         "a\\\\b.txt",       "a\\.\\b.txt",          "a\\b\\"};
  std::vector<std::pair<std::string, std::string>> files;
  // Adding these names must succeed, which MakeArchive checks; the refusal is expected from
  // ExtractFile alone.
  for (const char* name : names) files.push_back({name, "evil"});
  files.push_back({"fine\\ok.txt", "fine"});
  const std::string archivePath = MakeArchive(files);
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(OpenArchive(archivePath, &archive, &error)) << error;
  // The folder lies two levels down so that an escape would land where the test can look:
  // "..\escaped.txt" would become deep/escaped.txt, and one more step up escaped.txt in the temp
  // folder.
  const std::string out = temp.MakeFolder("deep/out");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ExtractFile(archive, name, out, &error));
    // Looking for "refused" tells a rejected name from other failures, such as an entry that is
    // not found.
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
  }
  EXPECT_TRUE(ExtractFile(archive, "fine\\ok.txt", out, &error)) << error;
  EXPECT_TRUE(SFileCloseArchive(archive));
  EXPECT_FALSE(TempDir::Exists(temp.Join("deep/escaped.txt")));
  EXPECT_FALSE(TempDir::Exists(temp.Join("escaped.txt")));
  EXPECT_FALSE(TempDir::Exists("/escaped.txt"));
  std::vector<std::string> written;
  ASSERT_TRUE(CollectFiles(out, &written, &error));
  // Stronger than the three checks above: the names that stay inside but are malformed, such as
  // "a\\b.txt" with its empty component, must not have left a file either.
  EXPECT_EQ(written, std::vector<std::string>{"fine/ok.txt"});
}

TEST(VrkPackNames, SeparatorsOfOutsideNames) {
  struct Case {
    const char* name;
    std::vector<std::string> components;  // empty: refused
  } cases[] = {
      {"a/b\\c.txt", {"a", "b", "c.txt"}},
      {"/etc/passwd", {}},
      {"a/../../x", {}},
      {"a\\/b", {}},
      {"..", {}},
      {"", {}},
      {"c:x", {"c:x"}},  // a drive prefix is two characters ending in ':' as the first component
      {"c:", {}},
      {"...", {"..."}},
  };
  // SafeComponents splits at both separators, so "a\/b" has an empty component between them and is
  // refused. No case can expect success with no components, because an empty list stands for
  // refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> components;
    std::string error;
    EXPECT_EQ(SafeComponents(c.name, &components, &error), !c.components.empty());
    if (!c.components.empty()) {
      EXPECT_EQ(components, c.components);
    }
  }
}

TEST_F(VrkPackTest, PlantedLinksAreNeverFollowed) {
  // The archive's files say "archived" and the one outside says "outside", so the contents show
  // which file was written.
  const std::string archivePath = MakeArchive({{"Data\\inner.txt", "archived"}, {"top.txt", "archived"}});
  const std::string outside = temp.MakeFolder("outside");
  temp.WriteFile("outside/top.txt", "outside");
  const std::string out = temp.MakeFolder("out");
  // A folder on the way is a link to elsewhere; the file itself is a link to a file elsewhere.
  ASSERT_EQ(symlink(outside.c_str(), (out + "/Data").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/top.txt").c_str(), (out + "/top.txt").c_str()), 0);

  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(OpenArchive(archivePath, &archive, &error)) << error;
  EXPECT_FALSE(ExtractFile(archive, "Data\\inner.txt", out, &error));
  EXPECT_NE(error.find("not a plain folder"), std::string::npos) << error;
  // The two links fare differently. A link among the folders fails the extraction, while a link in
  // the place of the file itself is replaced by a new file and its target stays as it was.
  EXPECT_TRUE(ExtractFile(archive, "top.txt", out, &error)) << error;
  EXPECT_TRUE(SFileCloseArchive(archive));

  EXPECT_FALSE(TempDir::Exists(outside + "/inner.txt"));
  EXPECT_EQ(TempDir::ReadFile(outside + "/top.txt"), "outside");
  struct stat st {};
  // lstat looks at the entry itself. With stat, a link left in place would pass as a regular file,
  // because its target is one.
  ASSERT_EQ(lstat((out + "/top.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(TempDir::ReadFile(out + "/top.txt"), "archived");
}

TEST_F(VrkPackTest, ReadBackCatchesADamagedFile) {
  const std::string content(20000, 'q');
  Settings settings;
  settings.compression.clear();  // stored plain, so the damage lands in the data itself
  const std::string archivePath = MakeArchive({{"a.bin", content}}, settings);
  // Flip one byte of the stored data, which starts right after the 44-byte header.
  FILE* file = std::fopen(archivePath.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  // Byte 144 of the file is byte 100 of the content, a 'q'. Mode "r+b" overwrites it in place, so
  // the file keeps its length and everything else.
  ASSERT_EQ(std::fseek(file, 44 + 100, SEEK_SET), 0);
  ASSERT_EQ(std::fputc('Z', file), 'Z');
  // The write may sit in the stream's buffer until here, so the close must succeed before the
  // archive is opened.
  ASSERT_EQ(std::fclose(file), 0);

  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(OpenArchive(archivePath, &archive, &error)) << error;
  FileCheck check;
  // Opening still succeeds, since the header is untouched; the damage shows only once the data are
  // read.
  EXPECT_FALSE(ReadBack(archive, "a.bin", nullptr, &check, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
