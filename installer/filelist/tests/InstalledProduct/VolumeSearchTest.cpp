/*
 * Searches for a volume by name and marker file among plain folders that stand in for mounted
 * disks. The fixture builds three of them, installs a provider that lists them, and
 * FindVolumeByName returns the mount path of the first match or an empty string. A further test
 * checks the fixed platform hooks and the install marker name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Corvanta/Installer/InstalledProduct.h"
#include "Corvanta/Installer/Services.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Volumes are the subfolders of a folder, in name order; ".fixed" marks one as not removable.
class VolumeSearchByName : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.MakeFolder("volumes");
    temp.MakeFolder("volumes/A Fixed Disk");
    temp.WriteFile("volumes/A Fixed Disk/.fixed", "");
    // The fixed disk comes first by name and has the marker, so finding Disc 2 shows that it is
    // passed over for not being removable.
    temp.WriteFile("volumes/A Fixed Disk/Marker", "x");
    temp.MakeFolder("volumes/Gravok II Disc 1");
    temp.MakeFolder("volumes/Gravok II Disc 1/Marker");  // a folder is no marker file
    temp.MakeFolder("volumes/Gravok II Disc 2");
    temp.MakeFolder("volumes/Gravok II Disc 2/Data");
    temp.WriteFile("volumes/Gravok II Disc 2/Marker", "x");
    temp.WriteFile("volumes/Gravok II Disc 2/Data/Setup.vrk", "x");
    temp.WriteFile("outside", "x");
    provider = Platform::MakeFolderVolumeProvider(root);
    // The provider is handed over as a raw pointer that the fixture goes on owning, so TearDown
    // takes it out before the member is destroyed.
    Platform::SetVolumeProvider(provider.get());
  }
  void TearDown() override { Platform::SetVolumeProvider(nullptr); }

  // Results are expected in the internal form, with backslashes and a trailing separator.
  std::string Mount(const char* name) const { return PathToWindows(root + "/" + name + "/"); }

  Corvanta::Test::TempDir temp;
  std::string root;
  std::unique_ptr<Platform::VolumeProvider> provider;
};

TEST_F(VolumeSearchByName, FindsTheFirstRemovableVolumeByNameAndMarker) {
  // An empty name or marker matches whatever is there, and a name is compared without regard to
  // case. "Marker" skips Disc 1, where it is a folder, and gives Disc 2. The last two rows name a
  // file that exists outside the volumes, by a relative and by a full path, and find nothing.
  struct Case {
    const char* name;
    std::string marker;
    std::string found;
  } cases[] = {
      {"", "", Mount("Gravok II Disc 1")},
      {"GRAVOK II DISC 1", "", Mount("Gravok II Disc 1")},
      {"", "Marker", Mount("Gravok II Disc 2")},
      {"", "Data\\Setup.vrk", Mount("Gravok II Disc 2")},
      {"Gravok II Disc 1", "Marker", ""},
      {"A Fixed Disk", "", ""},
      {"Gravok II Disc 3", "", ""},
      {"", "../../outside", ""},
      {"", temp.Path() + "/outside", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.marker);
    EXPECT_EQ(FindVolumeByName(c.name, c.marker.c_str()), c.found);
  }
}

TEST(PlatformHooks, HaveTheirFixedResultsAndTheInstallLogMarksAnInstallation) {
  std::string folder = "\\Games\\Gravok II\\";
  EXPECT_EQ(PlatformInstallFolderHook(folder), 0);
  EXPECT_EQ(folder, "\\Games\\Gravok II\\");
  EXPECT_TRUE(IsDatasetSelected({"English", "Movies"}));

  // The test depends on the name being undefined at the start, so it resets the product data at
  // its end.
  ASSERT_FALSE(InstallerProductData.HasSymbol("LogFileName"));
  EXPECT_EQ(GetInstallMarkerFileName(), "");
  InstallerProductData.Set("LogFileName", "Gravok II Install Log");
  EXPECT_EQ(GetInstallMarkerFileName(), "Gravok II Install Log.html");
  InstallerProductData.ResetToDefaults();
}

}  // namespace
}  // namespace Corvanta::Installer
