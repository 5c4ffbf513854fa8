/*
 * Checks the two steps of a conflict resolution: parsing its text into a strategy and a message,
 * and turning these into a verdict on replacing a file. Both tests run tables whose rows fix the
 * precedence of the rules as well as the single results. The second test changes the shared
 * product data and restores it at its end.
 */
#include <gtest/gtest.h>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"

namespace Corvanta::Installer {
namespace {

// The text is split at '/': the first part names the strategy, the second is the message and
// further parts are dropped, so "replace/kept/dropped/too" keeps only "kept". Names are
// case-sensitive. An unknown name gives an error and falls back to warn, but its message is still
// taken over.
TEST(ConflictResolution, ParseTable) {
  struct Case {
    const char* text;
    int32_t strategy;
    const char* message;
    bool ok;
  } cases[] = {
      {"replace", ConflictResolution::replace, "", true},
      {"warn", ConflictResolution::warn, "", true},
      {"already_installed/Have it", ConflictResolution::already_installed, "Have it", true},
      {"overlay_folders/", ConflictResolution::overlay_folders, "", true},
      {"replace/kept/dropped/too", ConflictResolution::replace, "kept", true},
      {"Replace", ConflictResolution::warn, "", false},
      {"", ConflictResolution::warn, "", false},
      {"bogus/still kept", ConflictResolution::warn, "still kept", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with values that differ from the expected ones, so a row fails if Parse leaves an old
    // message in place or doesn't set the fallback strategy.
    ConflictResolution resolution{ConflictResolution::replace, "old"};
    const InstallerStatus status = ConflictResolution::Parse(resolution, c.text);
    EXPECT_EQ(resolution.strategy, c.strategy);
    EXPECT_EQ(resolution.message, c.message);
    if (c.ok) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionDefaultError);
      EXPECT_NE(status.message.find(std::string("Unrecognized conflict resolution \"") + c.text + "\""),
                std::string::npos)
          << status.message;
    }
  }
}

// Keys the localisation table does not hold show as "<key>", so the expected texts name the key
// and the argument that were used.
TEST(ConflictResolution, ReplaceFileVerdictOrder) {
  // The product's name becomes part of the key looked up for already_installed, hence "Gravok
  // IIAlreadyInstalled" below.
  InstallerProductData.Set("DisplayProductName", "Gravok II");
  struct Case {
    const char* name;
    int32_t strategy;
    const char* message;
    bool readOnly;
    int32_t level;
    int32_t action;
    const char* text;  // the whole message
  } cases[] = {
      {"already installed before read-only", ConflictResolution::already_installed, "", true, InstallerStatus::kError,
       InstallerStatus::kActionOpen, "<Gravok IIAlreadyInstalled>"},
      {"already installed, own message", ConflictResolution::already_installed, "Have %s it", false,
       InstallerStatus::kError, InstallerStatus::kActionOpen, "Have %s it"},
      {"overlay before read-only", ConflictResolution::overlay_folders, "", true, InstallerStatus::kError,
       InstallerStatus::kActionDefaultError,
       "Folder-overlay isn't a valid file conflict resolution strategy. <ContactTechSupport> "
       "(ConflictResolution::ReplaceFile)"},
      {"replace, read-only", ConflictResolution::replace, "", true, InstallerStatus::kError,
       InstallerStatus::kActionOpen, "<File/G/a.datIsReadOnly>"},
      {"warn, read-only", ConflictResolution::warn, "Mine", true, InstallerStatus::kError,
       InstallerStatus::kActionOpen, "<File/G/a.datIsReadOnly>"},
      {"replace", ConflictResolution::replace, "", false, InstallerStatus::kSuccess, InstallerStatus::kActionNone, ""},
      {"warn", ConflictResolution::warn, "", false, InstallerStatus::kWarning, InstallerStatus::kActionNone,
       "<File/G/a.datWillBeOverwritten>"},
      {"warn, own message", ConflictResolution::warn, "Mine", false, InstallerStatus::kWarning,
       InstallerStatus::kActionNone, "Mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The strategy is judged before the file: already_installed and overlay_folders give their
    // errors even for a read-only file. Read-only then beats replace and warn, and its text
    // displaces the resolution's own message. Otherwise an own message is used as it stands, so
    // the %s in "Have %s it" isn't filled in. The path shows in '/' form in the texts.
    const InstallerStatus status =
        ConflictResolution::ReplaceFile(ConflictResolution{c.strategy, c.message}, "\\G\\a.dat", c.readOnly);
    EXPECT_EQ(status.level, c.level);
    EXPECT_EQ(status.action.kind, c.action);
    EXPECT_EQ(status.message, c.text);
  }
  // The checks above are EXPECTs, which don't leave the test, so this line is reached after a
  // failed row too.
  InstallerProductData.ResetToDefaults();
}

}  // namespace
}  // namespace Corvanta::Installer
