// The games-explorer, firewall and file-association elements: what they keep, the game identifier
// the tasks copy, and the firewall entry's two checks.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Operations/SystemRegistrations.h"
#include "OperationTestSupport.h"

namespace Corvanta::Installer::OperationTests {
namespace {

// Makes the games-explorer, firewall and file-association operations straight from attribute
// pairs, without a file list, and checks what they keep and what they accept. A registration
// stores its guid in a process-wide identifier, and a task copies that identifier when it is made,
// so creation order matters. The fixture empties the identifier around each test, or a guid from
// one would turn up in the tasks of the next. Other tests follow a task's texts through the lookup
// tables and the firewall entry through its checks.
class SystemRegistrations : public OperationTest {
 protected:
  void SetUp() override {
    OperationTest::SetUp();
    SetGamesExplorerIdentifier("");
  }
  void TearDown() override {
    SetGamesExplorerIdentifier("");
    OperationTest::TearDown();
  }
};

// The order of these lines is the test: the first task is made with no identifier set, and the
// getters are read at the end, when the identifier is already G2. A task that looked it up late
// would fail.
TEST_F(SystemRegistrations, ATaskCopiesTheIdentifierOfTheLatestRegistrationBeforeIt) {
  auto before = MakeOk<GamesExplorerPlayTask>({});
  auto registration = MakeOk<RegisterInGamesExplorer>({"guid", "{Guid}", "executable", "game"});
  auto after = MakeOk<GamesExplorerSupportTask>({});
  // No guid given: the identifier stays {Guid} instead of being emptied.
  auto withoutGuid = MakeOk<RegisterInGamesExplorer>({"executable", "other"});
  auto stillAfter = MakeOk<GamesExplorerPlayTask>({});
  // An unrecognised attribute fails the element, but its guid is taken all the same.
  Made later = MakeOperation(RegisterInGamesExplorer::Create, {"colour", "red", "guid", "G2"});
  EXPECT_EQ(later.result.message, "Unrecognized attribute \"colour\". (AttributeParser::Parse)");
  auto last = MakeOk<GamesExplorerPlayTask>({});

  EXPECT_EQ(before->GetGameIdentifier(), "");
  EXPECT_EQ(after->GetGameIdentifier(), "{Guid}");
  EXPECT_EQ(stillAfter->GetGameIdentifier(), "{Guid}");
  EXPECT_EQ(last->GetGameIdentifier(), "G2");
  EXPECT_EQ(after->GetGameIdentifier(), "{Guid}");  // tasks made earlier keep their copy
  EXPECT_EQ(registration->GetExecutable(), "game");
}

// The text is read as a number and anything but 0 is true: "-1" gives true, while "yes" has no
// digits, reads as 0 and gives false.
TEST_F(SystemRegistrations, AllUsersIsADecimalNumberAndTrueWhenAbsent) {
  struct Case {
    const char* value;  // null: absent
    bool allUsers;
  } cases[] = {{nullptr, true}, {"0", false}, {"yes", false}, {"2", true}, {"-1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    // The null case passes no pair at all, since an absent attribute is not the same as an empty
    // one.
    auto task = c.value ? MakeOk<GamesExplorerSupportTask>({"all_users", c.value})
                        : MakeOk<GamesExplorerSupportTask>({});
    EXPECT_EQ(task->IsForAllUsers(), c.allUsers);
  }
}

// The tables are tried in turn until one changes the text. {PlayLabel} gets past Symbols and the
// product data and becomes "Play now" from the page texts; "{Title} {Product}" is changed by
// Symbols, so {Product} stays in braces although the product data knows it.
TEST_F(SystemRegistrations, TaskNamesFallBackFromSymbolsToProductDataToPageTexts) {
  Symbols.Set("Title", "Symbol Title");
  InstallerProductData.Set("Product", "Quest");
  PageLocalization.Set("PlayLabel", "Play now");
  struct Case {
    const char* raw;
    const char* name;
  } cases[] = {
      {"{Title}", "Symbol Title"},
      {"{Product}", "Quest"},           // Symbols leave it as written
      {"{PlayLabel}", "Play now"},      // the product data has it empty
      {"{Nowhere}", "<Nowhere>"},       // no table has it
      {"Plain text", "Plain text"},
      {"{Title} {Product}", "Symbol Title {Product}"},  // changed by Symbols: taken as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // The same raw text goes to name and file, since both take the fallback; args has {Product} to
    // show that it doesn't.
    auto task = MakeOk<GamesExplorerPlayTask>({"name", c.raw, "file", c.raw, "args", "{Product}", "working_dir", "w"});
    EXPECT_EQ(task->GetName(), c.name);
    EXPECT_EQ(task->GetFile(), c.name);
    EXPECT_EQ(task->GetArguments(), "{Product}");  // Symbols only
    EXPECT_EQ(task->GetWorkingFolder(), "w");
    // Even the unresolved "<Nowhere>" leaves the registration a success.
    EXPECT_EQ(task->RegisterTask().level, InstallerStatus::kSuccess);
  }
}

// With both missing just the executable is reported, so it is checked first. "{Exe}", for which
// this test sets no symbol, still counts as given.
TEST_F(SystemRegistrations, TheFirewallEntryNeedsAnExecutableThenADisplayName) {
  struct Case {
    const char* name;
    std::vector<const char*> attributes;
    const char* message;
  } cases[] = {
      {"neither", {}, "Executable left unspecified. Call support. (WindowsFirewallAddApp::Validate)"},
      {"no executable", {"display_name", "Quest"}, "Executable left unspecified. Call support. (WindowsFirewallAddApp::Validate)"},
      {"no display name", {"executable", "{Exe}"}, "Display name left unspecified. Call support. (WindowsFirewallAddApp::Validate)"},
      {"both", {"executable", "quest", "display_name", "Quest"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = MakeOk<WindowsFirewallAddApp>(c.attributes);
    InstallerStatus result = entry->Validate();
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
    // Execute doesn't depend on the check: it succeeds for the refused entries as well.
    EXPECT_EQ(entry->Execute().level, InstallerStatus::kSuccess);
  }
}

TEST_F(SystemRegistrations, AFileAssociationKeepsItsTextsAsExpanded) {
  Symbols.Set("Ext", ".qst");
  auto association = MakeOk<RegisterFileAssociation>(
      {"extension", "{Ext}", "file_type", "Quest save", "executable", "quest", "icon_index", "2x"});
  EXPECT_EQ(association->GetExtension(), ".qst");
  EXPECT_EQ(association->GetFileType(), "Quest save");
  EXPECT_EQ(association->GetExecutable(), "quest");
  // The icon index is kept as text, so "2x" comes through unchanged and Validate has no objection.
  EXPECT_EQ(association->GetIconIndex(), "2x");
  EXPECT_EQ(association->Validate().level, InstallerStatus::kSuccess);
  // The whole value is compared, so a further flag on the operation would fail here.
  EXPECT_EQ(association->GetFlags(), uint32_t(FileOperation::kWaitForJobsBefore));
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
