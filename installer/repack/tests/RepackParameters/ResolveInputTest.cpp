#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

Md5Digest DigestOf(const std::string& contents) {
  Md5Digest digest{};
  Crypto::Md5Digest(digest.data(), contents.data(), contents.size());
  return digest;
}

class ResolveInputTest : public Test::TempDirTest {
 protected:
  // The state closes every archive it holds when it ends.
  ~ResolveInputTest() override { state.Reset(); }

  // An archive of the files {name, contents}, opened for reading.
  ArchiveHandle Archive(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string path = temp.Join(fileName);
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::CreateArchive(path, {}, &archive, &error)) << error;
    for (const auto& [name, contents] : files)
      EXPECT_TRUE(Pack::AddBytes(archive, name, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(),
                                 {}, &error))
          << error;
    EXPECT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
    EXPECT_TRUE(Pack::OpenArchive(path, &archive, &error)) << error;
    return archive;
  }

  // The whole input, read through OpenResolvedInput.
  std::string Read(const ResolvedInput& input, const Md5Digest& digest = {}) {
    ArchiveFileHandle* file = nullptr;
    InstallerStatus status = OpenResolvedInput(input, digest.data(), 0, &file);
    if (status.level >= InstallerStatus::kError) return "<" + status.message + ">";
    std::string contents(SFileGetFileSize(file), '\0');
    uint32_t count = 0;
    EXPECT_TRUE(contents.empty() || SFileReadFile(file, contents.data(), uint32_t(contents.size()), &count));
    EXPECT_TRUE(SFileCloseFile(file));
    return contents.substr(0, count);
  }

  InstallerState state;
};

// Channel 3 holds two archives and a placeholder; the patch and reuse lists hold data by digest.
// Each case names the archive whose copy of the input it must find.
TEST_F(ResolveInputTest, SearchesTheChannelNewestFirstThenThePatchAndReuseArchivesByDigest) {
  const ArchiveHandle reuse = Archive("Reuse.vrk", {{"Data\\a.txt", "reused a"}, {"Data\\r.txt", "reused r"}});
  const ArchiveHandle patch = Archive("Patch.vrk", {{"Data\\a.txt", "patched a"}, {"Data\\r.txt", "patched r"}});
  const ArchiveHandle older = Archive("Older.vrk", {{"Data\\a.txt", "older a"}, {"Data\\o.txt", "older o"}});
  const ArchiveHandle newer = Archive("Newer.vrk", {{"Data\\a.txt", "newer a"}});
  const ArchiveHandle otherChannel = Archive("Other.vrk", {{"Data\\x.txt", "other x"}});
  state.AddReuseArchive(reuse);
  state.AddPatchArchive(patch);
  state.PushArchive(3, older);
  state.PushArchive(3, newer);
  state.PushArchive(3, 0);  // an optional archive that was missing
  state.PushArchive(4, otherChannel);
  state.basePath = "Data\\";

  struct Case {
    const char* name;
    std::string input;
    Md5Digest digest;
    ArchiveHandle archive;  // 0: not found
    const char* contents;
  } cases[] = {
      {"no digest: the newest archive of the channel", "a.txt", {}, newer, "newer a"},
      {"no digest: an older archive of the channel", "o.txt", {}, older, "older o"},
      {"a digest only an older archive matches", "a.txt", DigestOf("older a"), older, "older a"},
      {"a digest only the patch list matches", "a.txt", DigestOf("patched a"), patch, "patched a"},
      {"the patch archives before the reuse archives", "r.txt", DigestOf("patched r"), patch, "patched r"},
      {"a digest only the reuse list matches", "r.txt", DigestOf("reused r"), reuse, "reused r"},
      {"no digest: the lists are not searched", "r.txt", {}, 0, nullptr},
      {"a digest nothing matches", "a.txt", DigestOf("other"), 0, nullptr},
      {"another channel's archive", "x.txt", {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedInput found{1234, "stale"};
    InstallerStatus status = Converter::ResolveInput(state, c.input, c.digest, 3, &found);
    if (c.archive == 0) {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
      EXPECT_NE(status.message.find("Data/" + c.input), std::string::npos) << status.message;
      EXPECT_EQ(found.archive, 0u);
      EXPECT_EQ(found.name, "");
      continue;
    }
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_EQ(found.archive, c.archive);
    EXPECT_EQ(found.name, "Data\\" + c.input);  // the name that matched, base path included
    EXPECT_EQ(Read(found, c.digest), c.contents);
  }
}

// A missing input used to reach the builders as the archive handle 0, which opens the bare name
// relative to the process's folder and in any open archive. Loose inputs lie below the source path.
TEST_F(ResolveInputTest, AnInputInNoArchiveIsTheLooseFileBelowTheSourcePathOrAnError) {
  temp.MakeFolder("Source/Data");
  temp.WriteFile("Source/Data/loose.txt", "loose bytes");
  temp.WriteFile("outside.txt", "outside");
  temp.MakeFolder("Data");
  temp.WriteFile("Data/cwd.txt", "beside the process");
  // Any open archive holds it, but none of channel 0.
  state.PushArchive(5, Archive("Elsewhere.vrk", {{"Data\\elsewhere.txt", "elsewhere"}}));
  state.basePath = "Data\\";

  struct Case {
    const char* name;
    std::string sourcePath;
    std::string input;
    const char* contents;  // null: an ERROR
  } cases[] = {
      {"a loose file below the source path", temp.Join("Source/"), "loose.txt", "loose bytes"},
      {"missing below the source path", temp.Join("Source/"), "missing.txt", nullptr},
      {"in another channel's archive only", temp.Join("Source/"), "elsewhere.txt", nullptr},
      {"climbing out of the source path", temp.Join("Source/"), "..\\..\\outside.txt", nullptr},
      {"no source path", "", "loose.txt", nullptr},
      {"no source path, a file beside the process", "", "cwd.txt", nullptr},
  };
  // A bare name would be taken from the process's folder.
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(temp.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.sourcePath = c.sourcePath;
    ResolvedInput found{1234, "stale"};
    InstallerStatus status = Converter::ResolveInput(state, c.input, {}, 0, &found);
    if (!c.contents) {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(found.archive, 0u);
      EXPECT_EQ(found.name, "");
      continue;
    }
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_EQ(found.archive, 0u);
    EXPECT_EQ(found.name, temp.Join("Source/Data/loose.txt"));
    EXPECT_EQ(Read(found), c.contents);
  }
  ASSERT_EQ(chdir(before), 0);
}

TEST_F(ResolveInputTest, AChannelOutsideZeroToSevenIsAnError) {
  for (int32_t channel : {-1, 8}) {
    SCOPED_TRACE(channel);
    ResolvedInput found;
    EXPECT_EQ(Converter::ResolveInput(state, "a.txt", {}, channel, &found).level, InstallerStatus::kError);
    EXPECT_EQ(found.name, "");
  }
}

// The disk form of a resolved input is the file alone: a missing file never falls through to
// the open archives.
TEST_F(ResolveInputTest, ADiskInputOpensNoArchive) {
  state.PushArchive(0, Archive("Any.vrk", {{temp.Join("gone.txt"), "archived"}}));
  EXPECT_EQ(Read(ResolvedInput{0, temp.Join("gone.txt")}).front(), '<');
  EXPECT_EQ(Read(ResolvedInput{}).front(), '<');
}

}  // namespace
}  // namespace Corvanta::Installer
