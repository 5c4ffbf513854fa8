#include "Corvanta/Frontend/Window/SkinResMng.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Frontend/Window/ButtonSkins.h"
#include "Corvanta/Frontend/Window/Test/SkinTesting.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

std::vector<std::string>* logged = nullptr;
void Record(const char* line) { logged->push_back(line); }

// A skin archive (a folder opened as a directory archive) with the files given, closed at the end;
// the skin's log lines are recorded.
class SkinArchive {
 public:
  explicit SkinArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    (void)folder_.MakeFolder("skin");
    for (const auto& [name, contents] : files) {
      const size_t slash = name.rfind('/');
      if (slash != std::string::npos) (void)folder_.MakeFolder("skin/" + name.substr(0, slash));
      (void)folder_.WriteFile("skin/" + name, contents);
    }
    EXPECT_TRUE(SFileOpenArchive(folder_.Join("skin").c_str(), 0, 0, &archive_));
    logged = &lines;
    Testing::SetSkinLogSink(Record);
  }
  ~SkinArchive() {
    Testing::SetSkinLogSink(nullptr);
    logged = nullptr;
    EXPECT_TRUE(SFileCloseArchive(archive_));
  }
  const Corvanta::Test::TempDir& Folder() const { return folder_; }

  std::vector<std::string> lines;

 private:
  Corvanta::Test::TempDir folder_;
  ArchiveHandle archive_ = 0;
};

// The resource's bytes as text; "none" when there are none.
std::string Load(const char* name, uint32_t language) {
  uint64_t size = 7;
  void* data = SkinResMng::Instance().LoadResource(name, language, &size);
  if (!data) return size == 0 ? "none" : "none with a size";
  std::string text(static_cast<const char*>(data), size_t(size));
  SkinResMng::FreeResource(data);
  return text;
}

TEST(WindowSkinResMng, ALanguagesFolderComesFirstThenItsRelatedLanguageThenTheBareName) {
  SkinArchive skin({{"enUS/progressbar.png", "enUS bar"},
                    {"progressbar.png", "bare bar"},
                    {"bare.png", "bare only"},
                    {"zhTW/tw.png", "zhTW picture"},
                    {"tw.png", "bare tw"},
                    {"enUS/gb.png", "enUS for enGB"}});
  struct Case {
    const char* name;
    const char* resource;
    uint32_t language;
    const char* loaded;
  } cases[] = {
      {"the default language is enUS", "progressbar.png", 0, "enUS bar"},
      {"missing in the folder: the bare name", "bare.png", 0, "bare only"},
      {"enTW falls back to zhTW", "tw.png", LanguageCode("enTW"), "zhTW picture"},
      {"enAU has no fallback", "tw.png", LanguageCode("enAU"), "bare tw"},
      {"enGB falls back to enUS", "gb.png", LanguageCode("enGB"), "enUS for enGB"},
      {"nowhere", "missing.png", 0, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.resource, c.language), c.loaded);
  }
  EXPECT_TRUE(skin.lines.empty());  // a resource that exists nowhere is no fault
}

// Start-up closes the installer's own archive, which holds the skin: a sheet's skin is read from
// it all the same, and it is closed again after the read.
TEST(WindowSkinResMng, TheSkinIsReadFromTheInstallersUIArchiveThoughNoneIsOpen) {
  Corvanta::Test::TempDir folder;
  (void)folder.MakeFolder("tome/enUS");
  (void)folder.WriteFile("tome/enUS/btn_ok_off.png", "the button");
  Installer::InstallerProductData.Set("MacOS_InstallerData", "");  // the installer's own archive
  Installer::Symbols.Set("InternalArchive", folder.Join("tome").c_str());
  const std::optional<std::vector<uint8_t>> loaded = LoadSkinData("btn_ok_off.png");
  Installer::InstallerProductData.Clear();
  EXPECT_EQ(loaded ? std::string(loaded->begin(), loaded->end()) : "none", "the button");
  EXPECT_EQ(Load("btn_ok_off.png", 0), "none");  // without product data: the archive was closed
  Installer::Symbols.Clear();
}

TEST(WindowSkinResMng, AnEmptyResourceGivesNoneAndALogLineAndTheProcessGoesOn) {
  SkinArchive skin({{std::string("enUS/empty.png"), std::string()}});
  EXPECT_EQ(Load("empty.png", 0), "none");
  ASSERT_EQ(skin.lines.size(), 1u);
  EXPECT_NE(skin.lines[0].find("empty - empty.png"), std::string::npos);
  EXPECT_FALSE(LoadSkinData("empty.png").has_value());
}

TEST(WindowSkinResMng, ANameTooLongForThePathIsRefusedNotCut) {
  // Cut to fit the language's path, the name would read the resource that its first 1,018
  // characters name (folders of 199 characters: a file name has at most 255).
  std::string prefix;
  for (int i = 0; i < 5; ++i) prefix += std::string(199, char('a' + i)) + "/";
  prefix += std::string(18, 'f');
  ASSERT_EQ(prefix.size(), 1018u);
  const std::string name = prefix + std::string(182, 'g');
  SkinArchive skin({{"enUS/" + prefix, "cut"}});
  EXPECT_EQ(Load(name.c_str(), 0), "none");
  ASSERT_EQ(skin.lines.size(), 2u);  // the language's path and the bare name's
  EXPECT_NE(skin.lines[0].find("too long (1205 characters)"), std::string::npos);
  EXPECT_NE(skin.lines[1].find("too long (1200 characters)"), std::string::npos);
}

TEST(WindowButtonSkins, TheNormalPictureFallsBackToNormalAndAMissingStateHasNone) {
  const std::vector<uint8_t> png = Frontend::Test::EncodePng(Frontend::Test::Pixels(90, 30, 0xFF336699u));
  const std::string bytes(png.begin(), png.end());
  SkinArchive skin({{"enUS/btn_ok_normal.png", bytes}, {"enUS/btn_ok_over.png", bytes}, {"enUS/btn_ok_down.png", bytes}});
  RolloverImageButton button({100, 10, 110, 20}, "");
  SetImagesWithFilename(button, "btn_ok");
  ASSERT_NE(button.Images().normal, nullptr);
  EXPECT_NE(button.Images().rollover, nullptr);
  EXPECT_NE(button.Images().clicked, nullptr);
  EXPECT_EQ(button.Images().disabled, nullptr);
  EXPECT_EQ(button.Frame(), (RectI{100, 10, 130, 100}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
