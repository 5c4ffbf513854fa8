// The folder of the uninstall data.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "OSServices/OSServicesTestSupport.h"
#include "Registry/RegistryTestSupport.h"

namespace Corvanta::Installer {
namespace {

class UninstallFolder : public RegistryTest::RegistryFixture {
 protected:
  // The product data outlives a test, so the key set below is cleared before the registry fixture
  // cleans up.
  void TearDown() override {
    InstallerProductData.Clear();
    RegistryFixture::TearDown();
  }
};

TEST_F(UninstallFolder, IsWhereAnEarlierInstallKeepsItElseInsideTheInstallFolder) {
  OSServicesTest::FixedInstallFolder install("\\Applications\\Game\\");
  EXPECT_EQ(InstallerGetUninstallFolder(), "\\Applications\\Game\\Uninstall\\") << "no key in the product data";

  // The last part is the name of the value and the rest is the key: "UninstallPath" under
  // "Software\Game\Gold".
  InstallerProductData.Set("BaseUninstallRegistryKey", "Software\\Game\\Gold\\UninstallPath");
  EXPECT_EQ(InstallerGetUninstallFolder(), "\\Applications\\Game\\Uninstall\\") << "no value stored under the key";

  std::string earlier = temp.WriteFile("uninstall.xml", "");
  // Saved before the machine-wide value on purpose. With both present, the check could not tell
  // that the user's value is ignored.
  ASSERT_TRUE(SRegSaveString("Software\\Game\\Gold", "UninstallPath", kRegistryRootCurrentUser, earlier.c_str()));
  EXPECT_EQ(InstallerGetUninstallFolder(), "\\Applications\\Game\\Uninstall\\") << "only the machine-wide value counts";
  ASSERT_TRUE(SRegSaveString("Software\\Game\\Gold", "UninstallPath", kRegistryRootLocalMachine, earlier.c_str()));
  // The stored value names the file uninstall.xml, and the result is the folder that holds it, in
  // internal form with a trailing backslash.
  EXPECT_EQ(InstallerGetUninstallFolder(), PathToWindows(temp.Path()) + "\\");
}

}  // namespace
}  // namespace Corvanta::Installer
