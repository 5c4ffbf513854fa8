// Archives changed over many steps: ten thousand files and the hash table growing past the size
// the write-back gave it; a seeded run of creates, replacements, removals and delete markers
// checked against a model after every reopen.
#include <map>
#include <optional>
#include <random>
#include <string>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

std::string SmallName(int i) { return "Many\\" + std::to_string(i % 10) + "\\file" + std::to_string(i) + ".txt"; }
Bytes SmallContent(int i) {
  const std::string text = "content of file " + std::to_string(i) + "\n";
  return Bytes(text.begin(), text.end());
}

TEST(ManyFiles, TenThousandFilesAndAHashTableThatGrows) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("many.vrk");
  ArchiveHandle archive = Create(path);
  ASSERT_NE(archive, 0u);
  constexpr int kFirst = 10000, kMore = 8000;
  for (int i = 0; i < kFirst; ++i) ASSERT_TRUE(Write(archive, SmallName(i), SmallContent(i), 0)) << i;
  ASSERT_TRUE(SFileCloseArchive(archive));

  // The write-back sized the hash table for 10,002 blocks (16,384 slots); 8,000 more names do not
  // fit it, so the creates grow it.
  archive = Open(path, kArchiveWritable);
  ASSERT_NE(archive, 0u);
  for (int i = kFirst; i < kFirst + kMore; ++i) ASSERT_TRUE(Write(archive, SmallName(i), SmallContent(i), 0)) << i;
  for (int i = 0; i < kFirst + kMore; i += 997) EXPECT_EQ(Read(archive, SmallName(i)), SmallContent(i)) << i;
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  for (int i = 0; i < kFirst + kMore; ++i)
    ASSERT_EQ(SFileHasFile(archive, SmallName(i).c_str(), 0, nullptr), kLookupArchived) << i;
  for (int i = 0; i < kFirst + kMore; i += 101) EXPECT_EQ(Read(archive, SmallName(i)), SmallContent(i)) << i;
  EXPECT_EQ(SFileHasFile(archive, "Many\\0\\file18000.txt", 0, nullptr), kLookupNotFound);
  uint32_t done = ~0u;
  EXPECT_EQ(Enumerate(archive, "Many\\3", kEnumFiles, &done).size(), size_t(kFirst + kMore) / 10);
  EXPECT_EQ(done, kEnumDone);
  EXPECT_TRUE(SFileCloseArchive(archive));
}

// The space of removed files is reused by later plain files. An empty file's entry sits at position
// 0 with no size; once removed it must not make the free area behind it start at 0, where the
// header is.
TEST(ReusedSpace, AFreedAreaStartsWhereItsDataWas) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("reuse.vrk");
  const Bytes a = Content(1000, 1), b = Content(1000, 2), c = Content(1000, 3);
  ArchiveHandle archive = Create(path);
  ASSERT_NE(archive, 0u);
  ASSERT_TRUE(Write(archive, "empty", {}, 0));
  ASSERT_TRUE(Write(archive, "a", a, 0));
  ASSERT_TRUE(Write(archive, "b", b, 0));
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveWritable);
  ASSERT_NE(archive, 0u);
  EXPECT_EQ(SFileRemoveFile(archive, "empty", 0), kFileResultArchived);
  EXPECT_EQ(SFileRemoveFile(archive, "a", 0), kFileResultArchived);
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveWritable);
  ASSERT_NE(archive, 0u);
  ASSERT_TRUE(Write(archive, "c", c, 0));  // fits the area "a" left exactly
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  EXPECT_EQ(Read(archive, "c"), c);
  EXPECT_EQ(Read(archive, "b"), b);
  EXPECT_NE(Entry(archive, "c").position, 0u);
  EXPECT_TRUE(SFileCloseArchive(archive));
}

// What a name should be: absent (no entry), a file with this content, or a delete marker.
struct Expected {
  bool marker = false;
  Bytes content;
};
using Model = std::map<std::string, Expected>;

void CheckModel(ArchiveHandle archive, const Model& model, const std::vector<std::string>& names, int step) {
  SCOPED_TRACE("after step " + std::to_string(step));
  for (const std::string& name : names) {
    const auto it = model.find(name);
    if (it == model.end()) {
      EXPECT_EQ(SFileHasFile(archive, name.c_str(), 0, nullptr), kLookupNotFound) << name;
    } else if (it->second.marker) {
      ArchiveFileHandle* cell = nullptr;
      EXPECT_EQ(SFileOpenFile(archive, name.c_str(), 0, &cell), kFileResultFailed) << name;
      EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND) << name;
    } else {
      bool ok = false;
      EXPECT_EQ(Read(archive, name, &ok), it->second.content) << name;
      EXPECT_TRUE(ok) << name;
    }
  }
  // The enumeration agrees: files as files, markers as markers, nothing else.
  std::map<std::string, uint32_t> listed;
  for (const auto& [name, result] : Enumerate(archive, nullptr, kEnumFiles | kEnumDeleteMarkers | kEnumRecurse))
    listed[name] = result;
  std::map<std::string, uint32_t> wanted;
  for (const auto& [name, expected] : model) wanted[name] = expected.marker ? kEnumDeleteMarker : kEnumFile;
  EXPECT_EQ(listed, wanted);
}

TEST(RandomChanges, ACreateReplaceRemoveAndMarkerRunMatchesItsModel) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("random.vrk");
  std::mt19937 random(20240611);
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) names.push_back((i % 3 ? "Dir" + std::to_string(i % 4) + "\\" : "") + "n" + std::to_string(i));
  Model model;
  ArchiveHandle archive = Create(path);
  ASSERT_NE(archive, 0u);
  constexpr int kSteps = 400;
  for (int step = 1; step <= kSteps; ++step) {
    const std::string& name = names[random() % names.size()];
    const auto it = model.find(name);
    const bool exists = it != model.end();
    const uint32_t action = random() % 10;
    const size_t size = random() % 3 == 0 ? random() % 20000 : random() % 600;
    const uint32_t flags = random() % 2 ? kFileCompress : 0;
    if (action < 4) {  // create, or replace what is there
      const Bytes content = Content(size, uint32_t(step));
      ASSERT_TRUE(Write(archive, name, content, flags | (exists ? kOpenLooseWholeName : 0))) << step << " " << name;
      model[name] = {false, content};
    } else if (action < 6) {  // a create of an existing name without replace is refused
      if (!exists) continue;
      ArchiveFileHandle* cell = nullptr;
      EXPECT_FALSE(SFileCreateFile(archive, name.c_str(), 10, flags, &cell)) << step << " " << name;
    } else if (action < 8) {  // remove; a delete marker hides its name from the remove too, and stays
      const bool file = exists && !it->second.marker;
      EXPECT_EQ(SFileRemoveFile(archive, name.c_str(), 0), file ? kFileResultArchived : kFileResultFailed)
          << step << " " << name;
      if (file) model.erase(name);
    } else if (!exists) {  // a delete marker where there is no entry
      ASSERT_TRUE(SFileCreateDeleteMarker(archive, name.c_str())) << step << " " << name;
      model[name] = {true, {}};
    }
    if (step % 50 == 0 || step == kSteps) {
      CheckModel(archive, model, names, step);
      ASSERT_TRUE(SFileCloseArchive(archive));
      archive = Open(path, kArchiveWritable);
      ASSERT_NE(archive, 0u) << "reopen after step " << step;
      CheckModel(archive, model, names, step);
    }
  }
  ASSERT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
