// <registry_key> and <remove_registry_key>: their checks, the uninstall line a created value
// queues, and the values they leave in the preference files once "postflighting" has run.
#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Operations/RegistryEntries.h"
#include "OperationTestSupport.h"

namespace Corvanta::Installer::OperationTests {
namespace {

using Strings = std::vector<std::string>;

// Takes registry elements from attribute pairs to values on disk and back. An operation is made by
// its factory, Validate checks its fields and, for a created value, queues the matching uninstall
// line in the installer state, and Postflight writes or removes the value. The tests read results
// through StoredString and StoredNumber, which bypass what is held in memory. The private registry
// belongs to the fixture object, so each test starts with its own home and shared folders, and the
// base fixture resets the state and symbols around it.
class RegistryEntries : public OperationTest {
 protected:
  static std::string StoredString(const char* key, const char* name, int root) {
    return PrivateRegistry::StoredString(key, name, root);
  }
  static int StoredNumber(const char* key, const char* name, int root) {
    return PrivateRegistry::StoredNumber(key, name, root);
  }

  // Must stay above temp: members are initialised in the order of their declaration, and temp
  // refers to a folder inside this object. Its constructor also runs before SetUp, so the
  // environment already points at the private folders when a test begins.
  PrivateRegistry registry;
  const Corvanta::Test::TempDir& temp = registry.temp;
};

struct CheckCase {
  const char* name;
  std::vector<const char*> attributes;
  // Kept apart from the validation result because the two can differ: a missing field parses
  // without complaint and is reported only by Validate.
  int32_t parseLevel;
  const char* validateMessage;  // "" for OK
};

class RegistryKeyChecks : public RegistryEntries, public ::testing::WithParamInterface<CheckCase> {};

// Each row is parsed and then validated, whatever the parse returned, since a failed parse still
// yields an operation.
TEST_P(RegistryKeyChecks, TheFirstMissingFieldDecidesAndOnlyAValidEntryQueuesItsLine) {
  const CheckCase& c = GetParam();
  Made made = MakeOperation(CreateRegistryKey::Create, c.attributes);
  ASSERT_NE(made.operation, nullptr);
  EXPECT_EQ(made.result.level, c.parseLevel) << made.result.message;
  InstallerStatus result = made.operation->Validate();
  EXPECT_EQ(result.message, c.validateMessage);
  // Tests the first character of the expected message: an empty message means success and one
  // queued line, any other means an error and none.
  EXPECT_EQ(result.level, *c.validateMessage ? InstallerStatus::kError : InstallerStatus::kSuccess);
  // The exact count relies on the installer state having been reset in SetUp.
  EXPECT_EQ(GetInstallerState().uninstallLines.size(), *c.validateMessage ? 0u : 1u);
}

// The words "Call support." are the ContactTechSupport text that OperationTest::SetUp puts in, so
// changing it there changes the expected messages here.
const char* const kFlagsMissing = "Registry key flags left unspecified. Call support. (CreateRegistryKey::Validate)";

// The first five rows each leave one field unset, and the last has them all. Its target_alias is
// empty, which shows that naming the attribute is enough to settle the type, even without a text.
// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fields, RegistryKeyChecks,
    ::testing::Values(
        CheckCase{"NoWhere", {"key_name", "K", "value_name", "V", "string", "s"}, InstallerStatus::kSuccess,
                  kFlagsMissing},
        // Keywords are matched as written: the parse fails, and so does the validation.
        CheckCase{"CapitalisedWhere", {"where", "User", "key_name", "K", "value_name", "V", "string", "s"},
                  InstallerStatus::kError, kFlagsMissing},
        CheckCase{"NoType", {"where", "user", "key_name", "K", "value_name", "V"}, InstallerStatus::kSuccess,
                  "Registry key type left unspecified. Call support. (CreateRegistryKey::Validate)"},
        CheckCase{"NoKey", {"where", "machine", "value_name", "V", "dword", "1"}, InstallerStatus::kSuccess,
                  "Registry key name left unspecified. Call support. (CreateRegistryKey::Validate)"},
        CheckCase{"NoValueName", {"where", "halcyra", "key_name", "K", "target_path", "a"}, InstallerStatus::kSuccess,
                  "Registry value name left unspecified. Call support. (CreateRegistryKey::Validate)"},
        CheckCase{"Complete", {"where", "user", "key_name", "K", "value_name", "V", "target_alias", ""},
                  InstallerStatus::kSuccess, ""}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The first "where" sets the local machine area. The second fails, and its error must quote the
// word as given while leaving that area in place.
TEST_F(RegistryEntries, AnUnknownDestinationIsNamedAndKeepsTheEarlierArea) {
  Made made = MakeOperation(CreateRegistryKey::Create, {"where", "machine", "where", "{Area}"});
  EXPECT_EQ(made.result.level, InstallerStatus::kError);
  EXPECT_EQ(made.result.message,
            "Unknown registry key destination \"{Area}\"! Call support. (CreateRegistryKey::SetRegistryDestination)");
  EXPECT_EQ(static_cast<CreateRegistryKey&>(*made.operation).GetArea(), kRegistryRootLocalMachine);
}

// Number and text are stored separately, and a later attribute changes the kind without clearing
// the other one. With string "s" followed by dword "12abc", the kind is number, the number is 12
// and the text is still "s".
TEST_F(RegistryEntries, TheLastValueAttributeDecidesTheKindAndNumbersReadTheirLeadingDigits) {
  struct Case {
    const char* name;
    std::vector<const char*> attributes;
    int32_t kind;
    int32_t number;
    const char* text;
  } cases[] = {
      {"number last", {"string", "s", "dword", "12abc"}, CreateRegistryKey::kNumber, 12, "s"},
      {"string last", {"dword", "7", "string", "s"}, CreateRegistryKey::kString, 7, "s"},
      {"no digits", {"dword", "abc"}, CreateRegistryKey::kNumber, 0, ""},
      {"path last", {"dword", " -3", "target_path", "{Game}.exe"}, CreateRegistryKey::kTargetPath, -3, "Game.exe"},
  };
  // Has to come before the operations are made: the last row expects {Game}.exe to read back as
  // Game.exe, with no further step in between. The same row shows that a leading blank and a minus
  // sign are accepted, " -3" giving -3.
  Symbols.Set("Game", "Game");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto operation = MakeOk<CreateRegistryKey>(c.attributes);
    EXPECT_EQ(operation->GetValueKind(), c.kind);
    EXPECT_EQ(operation->GetValueNumber(), c.number);
    EXPECT_EQ(operation->GetValueText(), c.text);
  }
}

// The line needs only what finds the value again: key, name and the flags of its area, 4 for
// machine and 1 for user. The value's text "secret&value" must not appear in it.
TEST_F(RegistryEntries, TheQueuedLineEscapesKeyAndNameAndNeverCarriesTheValue) {
  std::string longKey(5000, 'k');
  auto quoted = MakeOk<CreateRegistryKey>(
      {"where", "machine", "key_name", "Soft\\A&B", "value_name", "say \"hi\" <now>", "string", "secret&value"});
  auto longOne = MakeOk<CreateRegistryKey>({"where", "user", "key_name", longKey.c_str(), "value_name", "V", "dword", "1"});
  // Lines are queued in the order of these two calls, and the comparison below depends on it.
  ASSERT_EQ(quoted->Validate().level, InstallerStatus::kSuccess);
  ASSERT_EQ(longOne->Validate().level, InstallerStatus::kSuccess);
  EXPECT_EQ(GetInstallerState().uninstallLines,
            (Strings{"<remove_registry_key key=\"Soft\\A&amp;B\" value=\"say &quot;hi&quot; &lt;now&gt;\" flags=\"4\" />",
                     // Not cut at the formatting limit: the line stays one complete element.
                     "<remove_registry_key key=\"" + longKey + "\" value=\"V\" flags=\"1\" />"}));
}

// Follows four values through validation, postflight, a repeated postflight and the removal of one
// of them, with each check made against the disk.
TEST_F(RegistryEntries, PostflightLeavesTheValuesInThePreferenceFilesWithoutWaitingForShutdown) {
  GetInstallerState().targetPath = "\\opt\\Game\\";
  FileOperationList list;
  // The order matters further down, where InstallPath is addressed as operation 2.
  for (auto attributes : std::vector<std::vector<const char*>>{
           {"where", "user", "key_name", "Software\\Game", "value_name", "Name", "string", "Quest & Co"},
           {"where", "machine", "key_name", "Software\\Game", "value_name", "Build", "dword", "42"},
           {"where", "halcyra", "key_name", "Software\\Game", "value_name", "InstallPath", "target_path", "bin\\game"},
           {"where", "user", "key_name", "Software\\Game", "value_name", "Alias", "target_alias", "Game.app"}})
    list.Add(MakeOk<CreateRegistryKey>(attributes).release());
  std::vector<InstallerStatus> collected;
  ASSERT_TRUE(list.Validate(collected));
  // Every phase ends by closing the scopes; the postflight of this test sees the target set.
  GetInstallerState().targetPath = "\\opt\\Game\\";
  for (size_t i = 0; i < list.GetCount(); ++i) ASSERT_EQ(list.GetOperation(i)->Postflight().level, InstallerStatus::kSuccess);

  // The files alone, read back as a later run reads them (the table is discarded, nothing flushed).
  EXPECT_EQ(StoredString("Software\\Game", "Name", kRegistryRootCurrentUser), "Quest & Co");
  EXPECT_EQ(StoredNumber("Software\\Game", "Build", kRegistryRootLocalMachine), 42);
  EXPECT_EQ(StoredString("Software\\Game", "InstallPath", kRegistryRootHalcyra), "/opt/Game/bin/game");
  EXPECT_EQ(StoredString("Software\\Game", "Alias", kRegistryRootCurrentUser), "/opt/Game/Game.app");

  // A second postflight writes the same text, not a doubly prefixed one.
  ASSERT_EQ(list.GetOperation(2)->Postflight().level, InstallerStatus::kSuccess);
  EXPECT_EQ(StoredString("Software\\Game", "InstallPath", kRegistryRootHalcyra), "/opt/Game/bin/game");

  // The queued uninstall line, run as the uninstall runs it, takes the value off the disk.
  Made remove = MakeOperation(RemoveRegistryKey::Create, {"key", "Software\\Game", "value", "Build", "flags", "4"});
  // Flags 4 select the machine area, where Build was written.
  ASSERT_EQ(remove.operation->Validate().level, InstallerStatus::kSuccess);
  EXPECT_EQ(remove.operation->Postflight().level, InstallerStatus::kSuccess);
  // StoredNumber returns kMissingNumber when the read fails, so a removed value cannot be confused
  // with a stored 0.
  EXPECT_EQ(StoredNumber("Software\\Game", "Build", kRegistryRootLocalMachine), PrivateRegistry::kMissingNumber);
  // Name has the same key but lies in the user's area, and must survive the removal.
  EXPECT_EQ(StoredString("Software\\Game", "Name", kRegistryRootCurrentUser), "Quest & Co");
}

TEST_F(RegistryEntries, FailuresOfTheEmulationAreWarningsAndAnOptionalRemovalNeverReports) {
  // A value the emulation refuses (a line end in the key).
  auto refused = MakeOk<CreateRegistryKey>({"where", "user", "key_name", "Bad\nKey", "value_name", "V", "target_alias", "x"});
  // The line end passes the factory, which MakeOk requires to succeed, and is refused only when
  // the value is saved. The message ending names the step that failed.
  InstallerStatus result = refused->Postflight();
  EXPECT_EQ(result.level, InstallerStatus::kWarning);
  EXPECT_NE(result.message.find("(CreateRegistryKey::Postflight/SRegSaveString/targetAlias)"), std::string::npos)
      << result.message;

  // A preferences folder that cannot be made: the value is taken, its file cannot be written.
  temp.MakeFolder("home");
  // A plain file now occupies the name of the folder that is needed. It stays for the rest of the
  // test, so the removals in the loop below cannot write their file either.
  temp.WriteFile("home/.config", "not a folder");
  auto unsaved = MakeOk<CreateRegistryKey>({"where", "user", "key_name", "Soft", "value_name", "V", "string", "s"});
  result = unsaved->Postflight();
  EXPECT_EQ(result.level, InstallerStatus::kWarning);
  EXPECT_EQ(result.action.kind, InstallerStatus::kActionNone);
  // The unsaved value is still held in the table, and dropping it lets the loop start from an
  // empty one.
  Registry::Testing::DiscardTables();

  // Both rows meet the same write failure; only the optional attribute turns the warning into a
  // success.
  struct Case {
    const char* optional;
    int32_t level;
  } cases[] = {{"0", InstallerStatus::kWarning}, {"1", InstallerStatus::kSuccess}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optional);
    // A value that stays, so the file must be written after the removal.
    ASSERT_TRUE(SRegSaveString("Soft", "V", kRegistryRootCurrentUser, "s"));
    ASSERT_TRUE(SRegSaveString("Soft", "W", kRegistryRootCurrentUser, "s"));
    Made remove = MakeOperation(RemoveRegistryKey::Create, {"key", "Soft", "value", "V", "flags", "1", "optional", c.optional});
    EXPECT_EQ(remove.operation->Postflight().level, c.level);
    Registry::Testing::DiscardTables();
  }
}

// The flags "abc" have no leading digits and count as unspecified. The row without a key lacks the
// value too, so the message about the key shows that the key is checked before the value.
TEST_F(RegistryEntries, ARemovalNeedsFlagsKeyAndValueInThatOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> attributes;
    const char* message;
  } cases[] = {
      {"no flags", {"key", "K", "value", "V", "flags", "abc"},
       "Registry key flags left unspecified. Call support. (RemoveRegistryKey::Validate)"},
      {"no key", {"flags", "1"}, "Registry key name left unspecified. Call support. (RemoveRegistryKey::Validate)"},
      {"no value", {"flags", "2", "key", "K"}, "Registry value name left unspecified. Call support. (RemoveRegistryKey::Validate)"},
      {"complete", {"flags", "4", "key", "K", "value", "V"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto operation = MakeOk<RemoveRegistryKey>(c.attributes);
    EXPECT_EQ(operation->Validate().message, c.message);
  }
  // Unlike a created value, a removal queues nothing for the uninstall, not even in the complete
  // row.
  EXPECT_TRUE(GetInstallerState().uninstallLines.empty());
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
