/*
 * Gives each data-file test its own process-wide state and takes it away afterwards. SetUp points
 * TMPDIR, the launch folder and the services at the test's folder and fakes, then empties the
 * symbol tables and drops the data-file map; TearDown drops these again and restores TMPDIR.
 * Archives are packed into the launch folder, and product-data symbols then name them as the
 * preload or main archive.
 */
#include "DataFiles/DataFilesFixture.h"

#include <cstdio>
#include <cstdlib>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"

namespace Corvanta::Installer::Test {
namespace {
void ClearTables() {
  Symbols.Clear();
  InstallerProductData.Clear();
  InstallerProductDefs.Clear();
  InstallerLocalization.Clear();
}
}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void Touch(const std::string& path, const std::string& contents) {
  // The parent folder is everything before the last '/': "/a/b/c.xml" makes "/a/b". A path without
  // '/' would be made a folder itself.
  ASSERT_TRUE(File::CreateDirectory(path.substr(0, path.rfind('/')).c_str(), true)) << path;
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(contents.data(), 1, contents.size(), file), contents.size());
  EXPECT_EQ(std::fclose(file), 0);
}

void DataFilesTest::SetUp() {
  // The value is copied because setenv below may invalidate getenv's pointer. The flag keeps an
  // unset TMPDIR apart from an empty one.
  if (const char* tmpdir = std::getenv("TMPDIR")) {
    hadTmpdir_ = true;
    savedTmpdir_ = tmpdir;
  }
  setenv("TMPDIR", temp.MakeFolder("tmp").c_str(), 1);
  startup.launch = temp.MakeFolder("launch") + "/";
  SetStartupService(&startup);
  SetSheetPresenter(&presenter);
  SetBridge(&bridge);
  ClearTables();
  DataFileMap::Destroy();
  // A folder remembered under an earlier TMPDIR must not be used again.
  Testing::ForgetTempDataFolder();
  Testing::ResetSkipCaseWarnings();
}

void DataFilesTest::TearDown() {
  DataFileMap::Destroy();
  Testing::ForgetTempDataFolder();
  Testing::ResetSkipCaseWarnings();
  // The services hold pointers to members of this fixture, which are destroyed soon after
  // TearDown.
  Testing::ResetServices();
  ClearTables();
  if (hadTmpdir_)
    setenv("TMPDIR", savedTmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

std::string DataFilesTest::PackArchive(const std::string& fileName, const ArchiveFiles& files) {
  namespace Pack = Corvanta::ArchiveTools::VrkPack;
  const std::string path = startup.launch + fileName;
  Pack::Settings settings;
  ArchiveHandle archive = 0;
  std::string error;
  // ASSERT_ macros need a void function, so a failure here is recorded and packing goes on.
  EXPECT_TRUE(Pack::CreateArchive(path, settings, &archive, &error)) << error;
  for (const auto& [name, contents] : files)
    EXPECT_TRUE(Pack::AddBytes(archive, name, contents.data(), contents.size(), settings, &error)) << error;
  EXPECT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
  return path;
}

void DataFilesTest::UsePreloadArchive(const std::string& fileName) {
  InstallerProductData.Set("MacOS_InstallerData", ("Disc:Volume:" + fileName).c_str());
  InstallerProductData.Set("MacOS_PreloadUIData", ("Disc:Volume:" + fileName).c_str());
}

void DataFilesTest::UseMainArchive(const std::string& fileName) {
  InstallerProductData.Set("MacOS_MainUIData", ("Disc:Volume:" + fileName).c_str());
}

std::string DataFilesTest::TempData() { return PathToPosix(GetTempDataFolder()); }

}  // namespace Corvanta::Installer::Test
