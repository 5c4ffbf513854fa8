// <add_remove_programs> and <update_add_remove_programs_version>: the checks, the uninstall line
// and the platform's answer after the commit.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Operations/AddRemovePrograms.h"
#include "OperationTestSupport.h"

namespace Corvanta::Installer::OperationTests {
namespace {

using Strings = std::vector<std::string>;
using AddRemovePrograms = OperationTest;

// Drives the two add/remove-programs operations through the calls the installer makes and compares
// their messages and the uninstall lines they leave in the installer state. The entry operation is
// validated with one text missing at a time, then taken through sizing and postflight once it is
// complete. The version operation is run with no attributes and with both. Symbols set before an
// operation is made are replaced in its attributes, so each test sets them first.
TEST_F(AddRemovePrograms, TheFirstMissingTextDecidesAndAValidEntryQueuesItsEscapedProduct) {
  struct Case {
    const char* name;
    std::vector<const char*> attributes;
    const char* message;
  } cases[] = {
      {"no product", {"icon_path", "i", "uninstaller_path", "u"},
       "Product name left unspecified. Call support. (CreateAddRemoveProgramsEntry::Validate)"},
      // The icon is reported even when the uninstaller is missing too.
      {"no icon", {"product", "P"}, "Path to icon file left unspecified. Call support. (CreateAddRemoveProgramsEntry::Validate)"},
      {"no uninstaller", {"product", "P", "icon_path", "i"},
       "Path to uninstaller left unspecified. Call support. (CreateAddRemoveProgramsEntry::Validate)"},
      {"complete", {"product", "{Brand} & \"Friends\"", "icon_path", "Game.icns", "uninstaller_path", "Uninstall"}, ""},
  };
  Symbols.Set("Brand", "Quest");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto operation = MakeOk<CreateAddRemoveProgramsEntry>(c.attributes);
    InstallerStatus result = operation->Validate();
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
    if (!*c.message) {
      EXPECT_EQ(operation->CalculateDiskSpaceAndInstallDuration().level, InstallerStatus::kSuccess);
      EXPECT_EQ(operation->GetDiskSpace(), 1024);
      EXPECT_EQ(operation->GetWeight(), 32768.0f);
      EXPECT_EQ(operation->Postflight().level, InstallerStatus::kSuccess);
    }
  }
  // Just the complete case reaches Postflight, so exactly one line is expected. {Brand} has become
  // Quest, and the ampersand and the quotes are escaped afterwards, since the text ends up inside
  // an attribute.
  EXPECT_EQ(GetInstallerState().uninstallLines,
            (Strings{"<uninstall_add_remove_programs product=\"Quest &amp; &quot;Friends&quot;\" />"}));
}

TEST_F(AddRemovePrograms, TheVersionUpdateTakesEmptyTextsAndChecksNothing) {
  // Without attributes both texts are empty, and neither Validate nor Postflight objects.
  auto empty = MakeOk<UpdateAddRemoveProgramsVersion>({});
  EXPECT_EQ(empty->Validate().level, InstallerStatus::kSuccess);
  EXPECT_EQ(empty->Postflight().level, InstallerStatus::kSuccess);
  Symbols.Set("Version", "1.2");
  auto given = MakeOk<UpdateAddRemoveProgramsVersion>({"version", "{Version}", "product", "Quest"});
  EXPECT_EQ(given->GetVersion(), "1.2");
  EXPECT_EQ(given->GetProduct(), "Quest");
  // Neither operation may leave an uninstall line, although the first one went through Postflight.
  EXPECT_TRUE(GetInstallerState().uninstallLines.empty());
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
