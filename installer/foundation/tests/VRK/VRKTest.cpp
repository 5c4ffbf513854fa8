/*
 * Packs a small folder into an archive for each test and reads it back through the archive, file
 * and enumerator wrappers. Failures come back as an InstallerStatus whose message usually names
 * the file and the archive. A file is opened through the handle of one archive, or without a
 * handle, which also takes in loose files at the base path. That path is set by a free function
 * and not by the archive object, so the teardown resets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Test/TempDir.h"

namespace I = Corvanta::Installer;
namespace Pack = Corvanta::ArchiveTools::VrkPack;
using Corvanta::Test::TempDir;
using I::InstallerStatus;

namespace {
// An empty buffer can have null bytes, so the bytes are used only when there is a size.
std::string Text(const Corvanta::Util::ByteBuffer& buffer) {
  return buffer.size ? std::string(reinterpret_cast<const char*>(buffer.bytes), buffer.size) : "";
}

// An archive packed by the packer from a small folder, opened by the wrapper.
class VRKTest : public Corvanta::Test::TempDirTest {
 protected:
  // The payload has a file in a subfolder, an empty file and a name with a blank, which the tests
  // below rely on. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    temp.MakeFolder("payload/Data");
    temp.WriteFile("payload/Data/Levels.txt", "level 1\nlevel 2\n");
    temp.WriteFile("payload/Empty.txt", "");
    temp.WriteFile("payload/Main Page.xml", "<page/>");
    archivePath = temp.Join("Installer Tome 1.vrk");
    std::string error;
    Pack::PackSummary summary;
    ASSERT_TRUE(Pack::PackFolder(temp.Join("payload"), archivePath, Pack::Settings(), false, &summary, &error)) << error;
    ASSERT_EQ(archive.Open(archivePath.c_str(), 0, 0).level, InstallerStatus::kSuccess);
  }
  void TearDown() override { EXPECT_TRUE(SFileSetBasePath("")); }

  std::string archivePath;
  // The fixture's members are destroyed before its base class, so this object goes before the
  // inherited temporary folder that holds the archive.
  I::VRKArchive archive;
};
}  // namespace

TEST_F(VRKTest, AnArchiveOpensOnceAndClosesEmpty) {
  const ArchiveHandle first = archive.GetHandle();
  InstallerStatus again = archive.Open(temp.Join("other.vrk").c_str(), 0, 0);
  EXPECT_EQ(again.level, InstallerStatus::kError);
  EXPECT_EQ(again.action.kind, InstallerStatus::kActionDefaultError);
  // No translation is defined here, so the message shows its keys in angle brackets with the
  // arguments filled in.
  EXPECT_EQ(again.message, "<File" + temp.Join("other.vrk") + "AlreadyOpenedAs" + archivePath +
                               "> <ContactTechSupport> (VRKArchive::Open)");
  // The refused second open must leave the first archive in place.
  EXPECT_EQ(archive.GetHandle(), first);
  EXPECT_EQ(archive.Close().level, InstallerStatus::kSuccess);
  EXPECT_FALSE(archive.IsOpen());
  // Closing an archive that is already closed is a success, so a caller need not ask IsOpen first.
  EXPECT_EQ(archive.Close().level, InstallerStatus::kSuccess);

  // Backslashes are the installer's own form; the enciphered open with no key reads a plain file.
  std::string backslashed = archivePath;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  I::VRKArchive keyed;
  ASSERT_EQ(keyed.Open(backslashed.c_str(), nullptr, 0, 0, 0).level, InstallerStatus::kSuccess);
  Corvanta::Util::ByteBuffer page;
  ASSERT_EQ(I::VRKFile::ReadEntireFile("Main Page.xml", keyed.GetHandle(), page).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Text(page), "<page/>");
}

TEST_F(VRKTest, FailuresNameTheFileAndTheArchive) {
  const std::string missing = temp.Join("missing.vrk");
  I::VRKArchive none;
  I::VRKFile file;
  char byte;
  uint32_t size = 0;
  ArchiveHandle found = 0;
  I::VRKEnumerator twice;
  // This enumerator is opened here so that the last row can open it a second time.
  ASSERT_EQ(twice.Open(archive.GetHandle(), nullptr, kEnumRecurse | kEnumFiles).level, InstallerStatus::kSuccess);
  // The calls in the rows run in order while the array is built, before the loop starts. So the
  // objects none and file each go through several failing calls in turn.
  struct Case {
    const char* name;
    InstallerStatus status;
    int32_t action;
    std::string message;  // the whole message, or its end where the code is the library's last one
    // Rows that leave this out compare the whole message.
    bool whole = true;
  } cases[] = {
      {"archive missing", none.Open(missing.c_str(), 0, 0), InstallerStatus::kActionOpen,
       "<Error2Opening" + missing + "> <ContactTechSupport> (VRKArchive::Open)"},
      {"keyed archive missing", none.Open(missing.c_str(), nullptr, 0, 0, 0), InstallerStatus::kActionOpen,
       "<Error2Opening" + missing + "> <ContactTechSupport> (VRKArchive::Open)"},
      {"file not in the archive", file.Open("Data\\Gone.txt", archive.GetHandle()), InstallerStatus::kActionOpen,
       "<Error2OpeningData/Gone.txtInArchive" + archivePath + "> <ContactTechSupport> (VRKFile::OpenFromArchive)"},
      {"file in no archive", file.Open("Data\\Gone.txt", ArchiveHandle(0)), InstallerStatus::kActionOpen,
       "<Error2OpeningData/Gone.txtInArchive<any>> <ContactTechSupport> (VRKFile::OpenFromArchive)"},
      {"not found", I::VRKFile::FindInArchive(&found, "Data\\Gone.txt", nullptr, archive.GetHandle()),
       InstallerStatus::kActionOpen, ""},
      {"no file to size", I::VRKFile::GetFileSize(&size, nullptr), InstallerStatus::kActionDefaultError,
       "GettingSizeOf> (VRKFile::GetFileSize)", false},
      {"read without a file", file.Read(1, &byte), InstallerStatus::kActionDefaultError,
       "Readingin<unknown>onDisk<unknown>> <ContactTechSupport> (VRKFile::Read)", false},
      {"enumerator of no archive", I::VRKEnumerator().Open(0x1234, nullptr, 0), InstallerStatus::kActionDefaultError,
       "<ErrorReading<unknown>> <ContactTechSupport> (VRKEnumerator::Open)"},
      {"enumerator opened twice", twice.Open(0x1234, nullptr, 0), InstallerStatus::kActionDefaultError,
       "<File<unknown>AlreadyOpenedAs" + archivePath + "> <ContactTechSupport> (VRKEnumerator::Open)"},
  };
  // In messages, file names appear with forward slashes, handle 0 as <any>, and a handle that
  // belongs to no archive as <unknown>. FindInArchive fails without a message, so its callers have
  // to supply one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.level, InstallerStatus::kError);
    EXPECT_EQ(c.status.action.kind, c.action);
    if (c.whole) EXPECT_EQ(c.status.message, c.message);
    else EXPECT_TRUE(c.status.message.ends_with(c.message)) << c.status.message;
  }
  // The failed opens leave nothing behind: both objects are still closed, and found is still 0.
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(found, 0u);
}

TEST_F(VRKTest, ReadsStopAtTheEndOfTheFile) {
  I::VRKFile file;
  ASSERT_EQ(file.Open("Data\\Levels.txt", archive.GetHandle()).level, InstallerStatus::kSuccess);
  EXPECT_EQ(file.GetName(), "Data\\Levels.txt");
  EXPECT_EQ(file.GetArchiveName(), archivePath);
  uint32_t size = 0;
  ASSERT_EQ(file.GetSize(&size).level, InstallerStatus::kSuccess);
  // Two lines of eight bytes each, counting their line ends.
  ASSERT_EQ(size, 16u);
  char bytes[32] = {};
  ASSERT_EQ(file.Read(10, bytes).level, InstallerStatus::kSuccess);
  // Six bytes are left: asking for ten is a media error, not six bytes passed off as ten.
  InstallerStatus crossing = file.Read(10, bytes + 10);
  EXPECT_EQ(crossing.level, InstallerStatus::kError);
  // Searching backwards from position 0 can match only at the start, so this checks how the
  // message begins.
  EXPECT_EQ(crossing.message.rfind("<MediaError", 0), 0u) << crossing.message;
  EXPECT_NE(crossing.message.find("ReadingData/Levels.txtin" + archivePath + "onDisk/>"), std::string::npos)
      << crossing.message;
  // Even one byte at the end is an error and not a short read, so callers have to know the size
  // beforehand.
  EXPECT_EQ(file.Read(1, bytes).level, InstallerStatus::kError);  // at the end
  EXPECT_NE(file.GetCRC32(), 0u);

  // The same open a second time would lose the first file's handle.
  EXPECT_NE(file.Open("Empty.txt", archive.GetHandle()).message.find("AlreadyOpenedAs"), std::string::npos);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  // After Close the object no longer reports the file it held, and its archive is <unknown>, as in
  // the message for a read without a file.
  EXPECT_EQ(file.GetName(), "");
  EXPECT_EQ(file.GetArchiveName(), "<unknown>");
}

TEST_F(VRKTest, ReadEntireFile) {
  // Old content is put in first to show whether a failing read touches it.
  Corvanta::Util::ByteBuffer buffer(3);
  std::memcpy(buffer.bytes, "old", 3);
  EXPECT_EQ(I::VRKFile::ReadEntireFile("Gone.txt", archive.GetHandle(), buffer).action.kind,
            InstallerStatus::kActionOpen);
  EXPECT_EQ(Text(buffer), "old");  // a file that cannot be opened leaves the buffer alone

  // Without a handle the search is not tied to one archive. The base path is empty here, so the
  // packed file is found.
  ASSERT_EQ(I::VRKFile::ReadEntireFile("Data\\Levels.txt", buffer).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Text(buffer), "level 1\nlevel 2\n");
  // An empty file is read as no bytes, not as a read at its end.
  ASSERT_EQ(I::VRKFile::ReadEntireFile("Empty.txt", archive.GetHandle(), buffer).level, InstallerStatus::kSuccess);
  EXPECT_EQ(buffer.size, 0u);
  // An empty result has a null pointer, so users of the buffer must go by its size.
  EXPECT_EQ(buffer.bytes, nullptr);
}

TEST_F(VRKTest, AskingEveryArchivePrefersALooseFileAtTheBasePath) {
  temp.MakeFolder("base/Data");
  temp.WriteFile("base/Data/Levels.txt", "loose levels");
  // From here on the name Data\Levels.txt also matches base/Data/Levels.txt on disk.
  ASSERT_TRUE(SFileSetBasePath(temp.Join("base").c_str()));
  Corvanta::Util::ByteBuffer buffer;
  ASSERT_EQ(I::VRKFile::ReadEntireFile("Data\\Levels.txt", buffer).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Text(buffer), "loose levels");
  // A handle limits the search to that archive, so the loose file is passed over.
  ASSERT_EQ(I::VRKFile::ReadEntireFile("Data\\Levels.txt", archive.GetHandle(), buffer).level,
            InstallerStatus::kSuccess);
  EXPECT_EQ(Text(buffer), "level 1\nlevel 2\n");

  ArchiveHandle found = 0;
  ASSERT_EQ(I::VRKFile::FindInArchive(&found, "Main Page.xml", nullptr, archive.GetHandle()).level,
            InstallerStatus::kSuccess);
  // The handle reported is that of the archive holding the file.
  EXPECT_EQ(found, archive.GetHandle());
}

TEST_F(VRKTest, EnumerationEndsWithAnEmptyName) {
  I::VRKEnumerator enumerator;
  ASSERT_EQ(enumerator.Open(archive.GetHandle(), nullptr, kEnumRecurse | kEnumFiles).level, InstallerStatus::kSuccess);
  std::vector<std::string> names;
  // A name that is not empty at the start proves that the end of the loop comes from Enumerate.
  std::string name = "unchanged";
  // Three names and the empty one take four calls. The bound makes an enumeration that does not
  // end fail at the comparison instead of hanging.
  for (int i = 0; i < 10; ++i) {
    // Starts as true, so the check below shows that Enumerate sets it to false for a file.
    bool marker = true;
    ASSERT_EQ(enumerator.Enumerate(name, &marker).level, InstallerStatus::kSuccess);
    if (name.empty()) break;
    EXPECT_FALSE(marker);
    names.push_back(name);
  }
  // Sorting keeps the comparison independent of the order in which the archive lists its files.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Data\\Levels.txt", "Empty.txt", "Main Page.xml"}));
  name = "after";
  // Calls after the end still succeed and give an empty name again.
  EXPECT_EQ(enumerator.Enumerate(name).level, InstallerStatus::kSuccess);
  EXPECT_EQ(name, "");
}

TEST_F(VRKTest, ADetachedFileOutlivesItsArchive) {
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(I::VRKFile::OpenDetached("Data\\Levels.txt", nullptr, archive.GetHandle(), 0, &cell).level,
            InstallerStatus::kSuccess);
  ASSERT_EQ(archive.Close().level, InstallerStatus::kSuccess);
  // The lookup includes closed archives, so not finding the page shows that the detached file does
  // not hold its archive.
  EXPECT_EQ(SFileHasFile(0, "Main Page.xml", kOpenClosedArchives, nullptr), kLookupNotFound);  // it is gone
  char bytes[8] = {};
  uint32_t count = 0;
  // Reading still works after the archive was closed. Seven bytes are the first line without its
  // line end.
  EXPECT_TRUE(SFileReadFile(cell, bytes, 7, &count));
  EXPECT_EQ(std::string(bytes, count), "level 1");
  // The handle is a plain one with no wrapper object around it, so it has to be closed by hand.
  EXPECT_TRUE(SFileCloseFile(cell));

  // A file opened the ordinary way keeps it.
  ASSERT_EQ(archive.Open(archivePath.c_str(), 0, 0).level, InstallerStatus::kSuccess);
  ASSERT_EQ(I::VRKFile::OpenFromArchive("Data\\Levels.txt", nullptr, archive.GetHandle(), 0, &cell).level,
            InstallerStatus::kSuccess);
  ASSERT_EQ(archive.Close().level, InstallerStatus::kSuccess);
  // The same lookup as above now finds the page, because the file that is still open holds the
  // closed archive.
  EXPECT_EQ(SFileHasFile(0, "Main Page.xml", kOpenClosedArchives, nullptr), kLookupArchived);
  EXPECT_TRUE(SFileCloseFile(cell));
}
