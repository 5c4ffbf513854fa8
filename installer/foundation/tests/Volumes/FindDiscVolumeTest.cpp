// Finding a disc volume by its name and a file on it, through the fake volume provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Uses the folder-based provider, where each folder below the root is a volume.
class FindDisc : public Test::TempDirTest {
 protected:
  void SetUp() override {
    root = temp.MakeFolder("volumes");
    provider = Platform::MakeFolderVolumeProvider(root);
    Platform::SetVolumeProvider(provider.get());
  }
  // The global pointer is reset while the provider still exists; the member is destroyed only
  // afterwards.
  void TearDown() override { Platform::SetVolumeProvider(nullptr); }

  std::string root;
  std::unique_ptr<Platform::VolumeProvider> provider;
};

// Disc 1 is empty, disc 2 holds the check file, and the fixed disk holds the same file so that a
// search ignoring its kind would be noticed.
TEST_F(FindDisc, TheFirstDiscOfTheNameThatHoldsTheFileAndNothingOutsideIt) {
  temp.MakeFolder("volumes/Gravok II Disc 1");
  temp.MakeFolder("volumes/Gravok II Disc 2/Data");
  temp.MakeFolder("volumes/Hard Disk/Data");
  temp.WriteFile("volumes/Gravok II Disc 2/Data/Install.vrk", "x");
  temp.WriteFile("volumes/Hard Disk/Data/Install.vrk", "x");
  temp.WriteFile("volumes/Hard Disk/.fixed", "");
  // Results are expected in Windows form with a trailing backslash, whatever form the provider
  // uses.
  const std::string disc1 = PathToWindows(root + "/Gravok II Disc 1/");
  const std::string disc2 = PathToWindows(root + "/Gravok II Disc 2/");
  // An empty volume name matches any disc and an empty file name skips the file check. With both
  // empty disc 1 is found first; with only the file given disc 1 is passed over and disc 2 found.
  // The climbing path leads from disc 1 to a file that does exist, so it is refused for leaving
  // the disc. An empty result means not found.
  struct Case {
    const char* name;
    const char* volume;
    const char* file;
    std::string found;
  } cases[] = {
      {"by name", "Gravok II Disc 1", "", disc1},
      {"ignoring case", "GRAVOK ii disc 2", "", disc2},
      {"with its file", "Gravok II Disc 2", "Data\\Install.vrk", disc2},
      {"file in slash form", "Gravok II Disc 2", "Data/Install.vrk", disc2},
      {"without the file", "Gravok II Disc 1", "Data\\Install.vrk", ""},
      {"a folder is no check file", "Gravok II Disc 2", "Data", ""},
      {"any disc with the file", "", "Data\\Install.vrk", disc2},
      {"any disc", "", "", disc1},
      {"no such disc", "Gravok II Disc 3", "", ""},
      {"a fixed disk is no disc", "Hard Disk", "", ""},
      {"climbing out to the other disc", "Gravok II Disc 1", "..\\Gravok II Disc 2\\Data\\Install.vrk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDiscVolume(c.volume, c.file), c.found);
  }
  // The start-up's volume search goes here until the start-up installs its own.
  EXPECT_EQ(Installer::FindVolumeByName("Gravok II Disc 2", "Data\\Install.vrk"), disc2);
}

}  // namespace
}  // namespace Corvanta::Installer
