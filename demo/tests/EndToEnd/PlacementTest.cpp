// Where an archive sits in its file: at offset 0, behind a user-data area, behind unrelated bytes,
// and two archives in one file, the last one taken with the last-archive flag.
#include <string>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

class Placement : public Corvanta::Test::TempDirTest {
 protected:
  // An archive file holding one file of that name and content; its bytes.
  Bytes MakeArchive(const std::string& name, const Bytes& content, uint32_t userData = 0, bool v3 = false) {
    const std::string path = temp.Join("made-" + std::to_string(serial_++) + ".vrk");
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.forceExtendedHeader = v3;
    ArchiveHandle archive = Create(path, &params, userData);
    EXPECT_NE(archive, 0u);
    EXPECT_TRUE(Write(archive, name, content));
    EXPECT_TRUE(SFileCloseArchive(archive));
    return ReadDisk(path);
  }

  // Opens the bytes as an archive file and reads the name; empty when the open fails.
  Bytes OpenAndRead(const Bytes& file, uint32_t flags, const std::string& name, bool* opened) {
    const std::string path = temp.Join("open-" + std::to_string(serial_++) + ".vrk");
    WriteDisk(path, file);
    ArchiveHandle archive = Open(path, flags | kArchiveLoadTables);
    *opened = archive != 0;
    if (!archive) return {};
    Bytes content = Read(archive, name);
    EXPECT_TRUE(SFileCloseArchive(archive));
    return content;
  }

 private:
  int serial_ = 0;
};

TEST_F(Placement, ArchivesAreFoundWhereverTheySit) {
  const Bytes one = Content(9000, 1), two = Content(5000, 2);
  for (const bool v3 : {false, true}) {
    SCOPED_TRACE(v3 ? "version 3" : "version 1");
    const Bytes plain = MakeArchive("one.bin", one, 0, v3);
    const Bytes withUserData = MakeArchive("one.bin", one, 1000, v3);
    const Bytes second = MakeArchive("two.bin", two, 0, v3);
    // Unrelated bytes in front: found at the next 512-byte boundary, never between.
    Bytes behind1024(1024, 0x5A), behind700(700, 0x5A);
    behind1024.insert(behind1024.end(), plain.begin(), plain.end());
    behind700.insert(behind700.end(), plain.begin(), plain.end());
    // Two archives, the second at the first 512-byte boundary after the first.
    Bytes both = plain;
    both.resize((both.size() + 511) / 512 * 512, 0);
    both.insert(both.end(), second.begin(), second.end());

    struct Case {
      const char* name;
      const Bytes* file;
      uint32_t flags;
      const char* archived;  // null: the open fails
      const Bytes* content;
    } cases[] = {
        {"at offset 0", &plain, 0, "one.bin", &one},
        {"after user data", &withUserData, 0, "one.bin", &one},
        {"after 1024 unrelated bytes", &behind1024, 0, "one.bin", &one},
        {"after 700 unrelated bytes", &behind700, 0, nullptr, nullptr},
        {"first of two", &both, 0, "one.bin", &one},
        {"last of two", &both, kArchiveOpenLast, "two.bin", &two},
        {"last of one", &plain, kArchiveOpenLast, "one.bin", &one},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      bool opened = false;
      const Bytes read = OpenAndRead(*c.file, c.flags, c.archived ? c.archived : "one.bin", &opened);
      EXPECT_EQ(opened, c.archived != nullptr);
      if (c.archived) {
        EXPECT_EQ(read, *c.content);
      } else {
        EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_NOT_ARCHIVE);
      }
    }
    // The user data stays in front of the archive, untouched by its write-back.
    EXPECT_EQ(std::string(withUserData.begin(), withUserData.begin() + 4), std::string("VRK\x1B"));
  }
}

TEST_F(Placement, AnArchiveBehindUserDataTakesChangesAndStaysFound) {
  const std::string path = temp.Join("user.vrk");
  ArchiveHandle archive = Create(path, nullptr, 3000);
  ASSERT_NE(archive, 0u);
  const Bytes first = Content(20000, 3), later = Content(7000, 4);
  ASSERT_TRUE(Write(archive, "first.bin", first));
  ASSERT_TRUE(SFileCloseArchive(archive));
  archive = Open(path, kArchiveWritable);
  ASSERT_NE(archive, 0u);
  ASSERT_TRUE(Write(archive, "later.bin", later));
  ASSERT_TRUE(SFileCloseArchive(archive));
  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  EXPECT_EQ(Read(archive, "first.bin"), first);
  EXPECT_EQ(Read(archive, "later.bin"), later);
  EXPECT_TRUE(SFileCloseArchive(archive));
}

TEST_F(Placement, FilesTooShortOrForeignAreNoArchives) {
  for (const size_t size : {size_t(0), size_t(43), size_t(44), size_t(5000)}) {
    SCOPED_TRACE(size);
    bool opened = true;
    (void)OpenAndRead(Bytes(size, 0x11), 0, "x", &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_NOT_ARCHIVE);
  }
  ArchiveHandle archive = 0;
  EXPECT_FALSE(SFileOpenArchive(temp.Join("missing.vrk").c_str(), 0, 0, &archive));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
}

}  // namespace
