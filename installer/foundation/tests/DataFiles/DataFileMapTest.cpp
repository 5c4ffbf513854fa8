// Which archive member supplies a data file: the direct look-up in an archive and the map of the
// UI archives' folders.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "DataFiles/DataFilesFixture.h"

namespace Corvanta::Installer::Test {
namespace {

// Adds the product code and locale from which the expected member names are built. The base SetUp
// has to run first, because it clears the symbol tables and would wipe both values.
class DataFileMapTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    language = InstallerGetLanguage();
    Symbols.Set("ProductCode", "GRV2");
    InstallerProductDefs.Set("LocCode", "enUS");
  }
  // "InstallCD\<rest>" with "<Lang>" standing for the language.
  std::string Member(std::string rest) const {
    // Each pass replaces the six characters of one "<Lang>"; the loop ends when none is left.
    for (size_t at; (at = rest.find("<Lang>")) != std::string::npos;) rest.replace(at, 6, language);
    return "InstallCD\\" + rest;
  }
  std::string language;
};

TEST_F(DataFileMapTest, FindInstallCDDataFilePrefersAllThenTheLocaleThenTheLanguage) {
  // Both.xml, Loc.xml and Lang.xml are each packed in two places, and each pair tests one
  // preference. Both.xml shows that ALL wins even from its Global folder against the product's own
  // locale and language folder. Loc.xml shows that the locale counts before the language: ALL\enUS
  // without a language folder beats ALL\Global with one. Lang.xml differs only in the language
  // folder.
  const std::string path = PackArchive("ui.vrk", {
      {Member("ALL\\Global\\Unpack\\Both.xml"), Bytes("all")},
      {Member("GRV2\\enUS\\Unpack\\<Lang>\\Both.xml"), Bytes("product")},
      {Member("ALL\\enUS\\Unpack\\Loc.xml"), Bytes("locale")},
      {Member("ALL\\Global\\Unpack\\<Lang>\\Loc.xml"), Bytes("global")},
      {Member("ALL\\enUS\\Unpack\\<Lang>\\Lang.xml"), Bytes("language")},
      {Member("ALL\\enUS\\Unpack\\Lang.xml"), Bytes("every language")},
      {Member("GRV2\\Plain.xml"), Bytes("plain")},
      {Member("ALL\\Unpack\\<Lang>\\NoLocale.xml"), Bytes("no locale")},
  });
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(path, &archive, &error)) << error;
  struct Case {
    const char* name;
    const char* file;
    std::string member;  // "" when none
  } cases[] = {
      {"all before the product", "Both.xml", Member("ALL\\Global\\Unpack\\Both.xml")},
      {"locale before global", "Loc.xml", Member("ALL\\enUS\\Unpack\\Loc.xml")},
      {"language before every language", "Lang.xml", Member("ALL\\enUS\\Unpack\\<Lang>\\Lang.xml")},
      {"the folder itself last", "Plain.xml", Member("GRV2\\Plain.xml")},
      {"nowhere", "None.xml", ""},
  };
  InstallCDDataFiles locator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locator.FindInstallCDDataFile(archive, c.file), c.member);
  }
  // Without a LocCode the folder stands for its own locale branch.
  EXPECT_EQ(FindDataFileInFolder(archive, "NoLocale.xml", "InstallCD\\ALL"), "");
  // LocCode is the only definition set here, so clearing the table is all that separates the two
  // look-ups. The file lies in ALL\Unpack, with no enUS or Global level between, and is found only
  // now.
  InstallerProductDefs.Clear();
  EXPECT_EQ(FindDataFileInFolder(archive, "NoLocale.xml", "InstallCD\\ALL"), Member("ALL\\Unpack\\<Lang>\\NoLocale.xml"));
  EXPECT_TRUE(Corvanta::ArchiveTools::VrkPack::CloseArchive(archive, path, &error)) << error;
}

// The map prefers the opposite of the direct look-up above: there ALL wins over the product, while
// here a folder added later takes over a name, and the product's folders come after ALL's.
TEST_F(DataFileMapTest, FoldersAddedLaterWinTheirNames) {
  PackArchive("preload.vrk", {
      {Member("ALL\\Global\\Unpack\\<Lang>\\Page.xml"), Bytes("all")},
      {Member("ALL\\Global\\Unpack\\<Lang>\\Audio\\Click.ogg"), Bytes("ogg")},
      {Member("GRV2\\Global\\Unpack\\<Lang>\\Page.xml"), Bytes("product")},
      {Member("ALL\\enUS\\Unpack\\<Lang>\\Only.xml"), Bytes("locale")},
      {Member("ALL\\enUS\\EULA\\Hidden.txt"), Bytes("not mapped: the locale has a language folder")},
      {Member("GRV2\\enUS\\Unpack\\Shared.xml"), Bytes("every language")},
      {Member("GRV2\\enUS\\EULA\\Licence.txt"), Bytes("licence")},
  });
  PackArchive("main.vrk", {{Member("ALL\\Global\\Unpack\\<Lang>\\Page.xml"), Bytes("main")}});
  UsePreloadArchive("preload.vrk");
  // Naming the main archive does not yet bring its folders into the map: the cases below still
  // expect the preload's members, until Rebuild.
  UseMainArchive("main.vrk");

  DataFileMap* map = DataFileMap::Get();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(DataFileMap::Get(), map);
  struct Case {
    const char* name;
    const char* path;
    std::string member;
  } cases[] = {
      {"the product over all", "Page.xml", Member("GRV2\\Global\\Unpack\\<Lang>\\Page.xml")},
      {"the locale's language folder", "Only.xml", Member("ALL\\enUS\\Unpack\\<Lang>\\Only.xml")},
      {"no licences beside a language folder", "Hidden.txt", "Hidden.txt"},
      {"every language's folder", "Shared.xml", Member("GRV2\\enUS\\Unpack\\Shared.xml")},
      {"licences beside it", "Licence.txt", Member("GRV2\\enUS\\EULA\\Licence.txt")},
      {"unknown names stay bare", "Pages\\None.xml", "Pages\\None.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map->GetArchiveName(c.path, true), c.member);
  }
  // A sound asked for by its path in the temporary data folder.
  const std::string wav = TempData() + "Audio/Click.wav";
  // The temporary folder comes off the front, the slashes turn and .wav becomes .ogg, which leaves
  // "Audio\Click.ogg". With true the mapped archive folder is put before it; with false the
  // relative name is the answer.
  EXPECT_EQ(map->GetArchiveName(wav.c_str(), true), Member("ALL\\Global\\Unpack\\<Lang>\\Audio\\Click.ogg"));
  EXPECT_EQ(map->GetArchiveName(wav.c_str(), false), "Audio\\Click.ogg");

  DataFileMap::Rebuild();  // the main archive's folders come after the preload's
  // The main archive has Page.xml only under ALL, yet it now beats the preload's product page,
  // because archive order outweighs folder order. The pointer taken before Rebuild is used again,
  // so Rebuild must keep the same object alive.
  EXPECT_EQ(map->GetArchiveName("Page.xml", true), Member("ALL\\Global\\Unpack\\<Lang>\\Page.xml"));
  EXPECT_EQ(map->GetArchiveName("Only.xml", true), Member("ALL\\enUS\\Unpack\\<Lang>\\Only.xml"));
}

TEST_F(DataFileMapTest, OnlyAFolderAtTheStartOfAPathIsTakenOff) {
  PackArchive("preload.vrk", {{Member("ALL\\Global\\Unpack\\<Lang>\\Page.xml"), Bytes("all")}});
  UsePreloadArchive("preload.vrk");
  DataFileMap* map = DataFileMap::Get();
  // Packing Page.xml there makes this a folder the map knows, and only a known folder can be taken
  // off.
  const std::string folder = Member("ALL\\Global\\Unpack\\<Lang>\\");
  struct Case {
    const char* name;
    std::string path;
    std::string member;
  } cases[] = {
      {"at the start", folder + "Page.xml", "Page.xml"},
      {"other case at the start", StringToUpper(folder) + "Page.xml", "Page.xml"},
      {"slash form", PathToPosix(folder) + "Page.xml", "Page.xml"},
      {"inside the path", "Extra\\" + folder + "Page.xml", "Extra\\" + folder + "Page.xml"},
      {"the temporary data folder inside", "Extra" + GetTempDataFolder() + "Page.xml", "Extra" + GetTempDataFolder() + "Page.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map->GetArchiveName(c.path.c_str(), false), c.member);
  }
}

TEST_F(DataFileMapTest, AnArchiveThatCannotBeOpenedLeavesTheMapEmpty) {
  UsePreloadArchive("missing.vrk");
  InstallerProductData.Set("Web_Install", "1");  // nobody is asked for a disc
  // Even with no archive read, Get returns a usable map: the name still changes from .wav to .ogg
  // and gets no folder.
  EXPECT_EQ(DataFileMap::Get()->GetArchiveName("Page.wav", true), "Page.ogg");
  EXPECT_EQ(presenter.discRequests, 0);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
