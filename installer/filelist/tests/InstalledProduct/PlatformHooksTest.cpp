/*
 * Checks that the platform hooks give fixed answers and that the name of the install marker file
 * follows the product's LogFileName.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {

TEST(PlatformHooks, HaveTheirFixedResultsAndTheInstallLogMarksAnInstallation) {
  // The hook takes the folder by reference and could change it, so the text is compared again
  // after the call.
  std::string folder = "\\Games\\Gravok II\\";
  EXPECT_EQ(PlatformInstallFolderHook(folder), 0);
  EXPECT_EQ(folder, "\\Games\\Gravok II\\");
  EXPECT_TRUE(IsDatasetSelected({"English", "Movies"}));

  ASSERT_FALSE(InstallerProductData.HasSymbol("LogFileName"));
  // Without a log name there is no marker name either, not a bare ".html".
  EXPECT_EQ(GetInstallMarkerFileName(), "");
  InstallerProductData.Set("LogFileName", "Gravok II Install Log");
  EXPECT_EQ(GetInstallMarkerFileName(), "Gravok II Install Log.html");
  InstallerProductData.ResetToDefaults();
}

}  // namespace
}  // namespace Corvanta::Installer
