// Installer data folders out of the UI data archives, and the unpack thread of the licence step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "EngineTestSupport.h"

namespace Corvanta::Installer::Test {
namespace {

// Each file is named after the folder that holds it (p for P, a for ALL, l for L, g for Global),
// so the sorted names left in the temporary folder tell which folders were unpacked. The names
// must stay distinct, because they land side by side in one folder.
const ArchiveFiles kUIArchive = {
    {"InstallCD\\P\\L\\Unpack\\pl.txt", "pl"},         {"InstallCD\\P\\Global\\Unpack\\pg.txt", "pg"},
    {"InstallCD\\ALL\\L\\Unpack\\al.txt", "al"},       {"InstallCD\\ALL\\Global\\Unpack\\ag.txt", "ag"},
    {"InstallCD\\L\\Unpack\\l.txt", "l"},              {"InstallCD\\Global\\Unpack\\g.txt", "g"},
    {"InstallCD\\Unpack\\plain.txt", "plain"},         {"InstallCD\\P\\L\\ExternalLinks\\link.txt", "link"},
    {"InstallCD\\P\\Global\\ExternalLinks\\glink.txt", "glink"},
};

// The context pointer is the vector handed to EnumerateDirectory, so it must point to exactly that
// type. Answering 1 keeps the enumeration going; the tests expect more than one name from it.
uint8_t CollectName(const File::DirEntry* entry) {
  static_cast<std::vector<std::string>*>(entry->context)->push_back(entry->name);
  return 1;
}

class UnpackInstallCDFolderTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base's set-up empties the symbol tables, so it has to run before the archive's name is
    // put into them.
    EngineTest::SetUp();
    const std::string archive = temp.Join("UI.vrk");
    PackArchive(archive, kUIArchive);
    // The installer's own archive serves as every UI archive.
    InstallerProductData.Set("MacOS_InstallerData", "");
    Symbols.Set("InternalArchive", archive.c_str());
  }

  // The names in the temporary data folder, sorted.
  static std::vector<std::string> Unpacked() {
    std::vector<std::string> names;
    const std::string folder = PathToPosix(GetTempDataFolder());
    EXPECT_TRUE(File::EnumerateDirectory(folder.c_str(), &names, CollectName, true)) << folder;
    // A directory gives its entries in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// With a product code defined, its own folders are taken and, from the main archive, those under
// ALL; L and Global directly under InstallCD stay out. So P and L give pl, pg, al and ag from the
// main archive, but just pl and pg from the preload archive. With a locale alone, L and Global
// directly under InstallCD join the ones under ALL. With neither value, InstallCD\Unpack itself is
// read.
TEST_F(UnpackInstallCDFolderTest, TakesTheFoldersOfTheProductLocaleAndArchiveSet) {
  struct Case {
    const char* name;
    const char* productCode;  // null: not defined
    const char* locale;       // null: not defined
    const char* kind;
    int32_t archiveSet;
    std::vector<std::string> unpacked;
  } cases[] = {
      {"product and locale, main archive", "P", "L", "Unpack", kUIArchiveMain, {"ag.txt", "al.txt", "pg.txt", "pl.txt"}},
      {"preload archive has no shared folders", "P", "L", "Unpack", kUIArchivePreload, {"pg.txt", "pl.txt"}},
      {"locale without product", nullptr, "L", "Unpack", kUIArchiveMain, {"ag.txt", "al.txt", "g.txt", "l.txt"}},
      {"neither", nullptr, nullptr, "Unpack", kUIArchiveMain, {"plain.txt"}},
      {"external links", "P", "L", "ExternalLinks", kUIArchivePreload, {"glink.txt", "link.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing makes a null in the case mean "not defined". It also takes away the archive name
    // that SetUp stored, which is why the name is set again for each case.
    Symbols.Clear();
    InstallerProductDefs.Clear();
    Symbols.Set("InternalArchive", temp.Join("UI.vrk").c_str());
    if (c.productCode) Symbols.Set("ProductCode", c.productCode);
    if (c.locale) InstallerProductDefs.Set("LocCode", c.locale);
    // Files left by the case before would otherwise be listed among this one's.
    ASSERT_TRUE(File::DeleteDirectoryContents(PathToPosix(GetTempDataFolder()).c_str(), false));

    EXPECT_EQ(UnpackInstallCDFolder(c.kind, c.archiveSet, 0).level, InstallerStatus::kSuccess);
    EXPECT_EQ(Unpacked(), c.unpacked);
  }
}

TEST_F(UnpackInstallCDFolderTest, AFailedProductFolderIsNotHiddenByTheSharedOnesThatWorked) {
  Symbols.Set("ProductCode", "P");
  InstallerProductDefs.Set("LocCode", "L");
  const std::string archive = temp.Join("Broken.vrk");
  // To extract x.txt the unpack needs a folder "sub", whose place the file made below takes.
  // al.txt needs no sub-folder, so its extraction can still succeed.
  PackArchive(archive, {{"InstallCD\\P\\L\\Unpack\\sub\\x.txt", "x"}, {"InstallCD\\ALL\\L\\Unpack\\al.txt", "al"}});
  Symbols.Set("InternalArchive", archive.c_str());
  // A file where the product folder needs a folder: its extraction cannot succeed.
  const std::string blocker = PathToPosix(GetTempDataFolder()) + "sub";
  FILE* file = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fclose(file), 0);

  const InstallerStatus status = UnpackInstallCDFolder("Unpack", kUIArchiveMain, 0);

  EXPECT_GE(status.level, InstallerStatus::kError) << status.message;
  EXPECT_EQ(Unpacked(), (std::vector<std::string>{"al.txt", "sub"}));  // the shared folder was still unpacked
}

// Keeps the thread the unpack asks for until the test runs it.
class DeferredThreadBridge : public Bridge {
 public:
  void BeginThread(ThreadFunction function, void* argument) override {
    ++started;
    function_ = function;
    argument_ = argument;
  }
  // Needs an earlier BeginThread, since the function is null until then. It runs on the caller's
  // thread, so the test decides which thread does the unpack.
  void RunThread() { function_(argument_); }
  int started = 0;

 private:
  ThreadFunction function_ = nullptr;
  void* argument_ = nullptr;
};

TEST_F(UnpackInstallCDFolderTest, TheUnpackIsRunningBeforeItsThreadHasStarted) {
  DeferredThreadBridge deferred;
  SetBridge(&deferred);

  ASSERT_TRUE(StartUIDataUnpack());
  // An install thread started now must find the unpack running and wait for it.
  EXPECT_EQ(GetInstallerEngine().GetUnpackState(), EngineService::kUnpackRunning);
  // A second start is refused while one unpack is running, and the count shows that no further
  // thread was asked for.
  EXPECT_FALSE(StartUIDataUnpack());
  EXPECT_EQ(deferred.started, 1);

  // The kept function gets a thread of its own, because this thread goes on to block in the wait
  // until the unpack ends.
  std::thread unpack([&deferred] { deferred.RunThread(); });
  EXPECT_EQ(WaitForUIDataUnpack().level, InstallerStatus::kSuccess);
  unpack.join();
  EXPECT_EQ(GetInstallerEngine().GetUnpackState(), EngineService::kUnpackFinished);
  // The tables hold neither a product code nor a locale here, so just InstallCD\Unpack is read.
  EXPECT_EQ(Unpacked(), (std::vector<std::string>{"plain.txt"}));
}

TEST_F(UnpackInstallCDFolderTest, AFailedUnpackIsShownAndIsWhatTheWaitForItAnswers) {
  InstallerProductData.Clear();  // no UI archive is named: the unpack must fail
  InstallerLocalization.Set("UnableToLoadData", "Unable to load data");
  // As the licence step starts it: marked running before its thread exists.
  GetInstallerEngine().SetUnpackState(EngineService::kUnpackRunning);
  std::thread unpack(UnpackUIDataThread, nullptr);
  // The wait may begin before or after the unpack has failed; it must answer with the unpack's own
  // error either way.
  const InstallerStatus result = WaitForUIDataUnpack();
  unpack.join();

  EXPECT_EQ(GetInstallerEngine().GetUnpackState(), EngineService::kUnpackFinished);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "Missing ProductData value: MacOS_InstallerData");
  EXPECT_EQ(GetUIDataUnpackResult().message, result.message);
  const auto sheets = bridge.Calls("ShowErrorSheet");
  ASSERT_EQ(sheets.size(), 1u);
  // The texts are the heading, the button, an empty text and then the message. "OK" has no entry
  // in the localization table here and so appears as its key in angle brackets.
  EXPECT_EQ(sheets[0].texts, (std::vector<std::string>{"Unable to load data", "<OK>", "", result.message}));
}

}  // namespace
}  // namespace Corvanta::Installer::Test
