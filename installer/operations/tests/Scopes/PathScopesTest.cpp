// <pass>, <target>, <source> and <base> through the parser and the six phases.
#include <gtest/gtest.h>

#include "Scopes/ScopesFixture.h"

namespace Corvanta::Installer {
namespace {

using Lines = std::vector<std::string>;

// What each <log/> sees in every phase that sets the paths ("pass target|source|base"). The
// phase that calculates disk space sees no paths at all.
TEST_F(ScopesTest, ScopePathsInEveryPhase) {
  struct Case {
    const char* name;
    const char* document;
    Lines seen;  // in each phase but the calculation
  } cases[] = {
      {"RootSourceTakesTheTargetPath",
       "<target location='user'><source location='root'><log/></source><log/></target><log/>",
       {"0 /game/|/game/|", "0 /game/||", "0 ||"}},
      {"InnerTargetEmptiesThePathAtItsEnd",
       "<target location='user'><target location='desktop'><log/></target><log/></target>",
       {"0 " + Desktop() + "||", "0 ||"}},
      {"LaterOfDestinationAndLocationWins", "<target destination='user' location='desktop'><log/></target>",
       {"0 " + Desktop() + "||"}},
      {"Uninstall", "<target location='uninstall'><log/></target>", {"0 /game/Uninstall/||"}},
      {"MyDocuments", "<source location='my_documents_user'><log/></source>", {"0 |" + ApplicationSupport() + "|"}},
      {"FoldersThatAreTheInstallFolder",
       "<target location='start_menu'><log/></target><target location='start_menu_user'><log/></target>"
       "<target location='start_menu_user_root'><log/></target><target location='appdata_user'><log/></target>"
       "<target location='appdata_common'><log/></target>",
       {"0 /game/||", "0 /game/||", "0 /game/||", "0 /game/||", "0 /game/||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    seen.clear();
    ASSERT_EQ(Load(std::string("<multipass_install>") + c.document + "</multipass_install>").level,
              InstallerStatus::kSuccess);
    ASSERT_TRUE(RunPhases());
    for (const char* step : {"Validate", "ConflictCheck", "Preflight", "Execute", "Postflight"})
      EXPECT_EQ(SeenIn(step), c.seen) << step;
    for (const std::string& line : SeenIn("Calculate")) EXPECT_EQ(line, "0 ||");
    EXPECT_EQ(SeenIn("Calculate").size(), c.seen.size());
  }
}

TEST_F(ScopesTest, PassesAreNumberedAlikeInEveryPhase) {
  ASSERT_EQ(Load("<multipass_install><install><log/><if true_condition='Never'><pass/></if><pass/><log/></install><pass/>"
                 "<log/></multipass_install>").level,
            InstallerStatus::kSuccess);
  ASSERT_TRUE(RunPhases());
  for (const char* step : {"Validate", "Calculate", "ConflictCheck", "Preflight", "Execute", "Postflight"})
    EXPECT_EQ(SeenIn(step), (Lines{"1 ||", "2 ||", "3 ||"})) << step;
  // Every phase ends with the counter back at 0.
  EXPECT_EQ(GetInstallerState().passNumber, 0);
}

// The base path exists only while the list executes; an empty one empties it.
TEST_F(ScopesTest, BasePathOnlyWhileExecuting) {
  ASSERT_EQ(Load("<multipass_install><replace symbol='DataFolder' with='Data'/>"
                 "<base path='{DataFolder}\\Sub\\'><log/><base path=''><log/></base></base><log/></multipass_install>")
                .level,
            InstallerStatus::kSuccess);
  ASSERT_TRUE(RunPhases());
  EXPECT_EQ(SeenIn("Execute"), (Lines{"0 ||Data/Sub/", "0 ||", "0 ||"}));
  EXPECT_EQ(SeenIn("Preflight"), (Lines{"0 ||", "0 ||", "0 ||"}));
}

// The folder is looked up each time: an install folder chosen after validation is the one used.
TEST_F(ScopesTest, TheInstallFolderIsReadWhenTheScopeOpens) {
  ASSERT_EQ(Load("<target location='user'><log/></target>").level, InstallerStatus::kSuccess);
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(list.Validate(results));
  GetInstallerState().installFolder = "\\chosen\\";
  ASSERT_TRUE(list.Execute(results));
  EXPECT_EQ(SeenIn("Validate"), Lines{"0 /game/||"});
  EXPECT_EQ(SeenIn("Execute"), Lines{"0 /chosen/||"});
}

TEST_F(ScopesTest, RefusedAttributesAndLocations) {
  struct Case {
    const char* name;
    const char* document;
    size_t operations;      // in the list after the load
    const char* loadError;  // the load's ERROR
    const char* validationError;  // null: validates
  } cases[] = {
      {"PassWithAnAttribute", "<pass number='2'/>", 0, "Unrecognized attribute. Call support. (OpenPass::Create)",
       nullptr},
      // The location is matched as written, so the capital makes it unknown, and then missing.
      {"CapitalisedLocation", "<target location='User'/>", 2,
       "Unrecognized location \"User\". (OpenSourceOrTargetPath::SetLocation)",
       "Location not specified. Call support. (OpenSourceOrTargetPath::Validate)"},
      {"UnknownAttributeOfASource", "<source location='user' folder='x'/>", 2,
       "Unrecognized attribute \"folder\". (AttributeParser::Parse)", nullptr},
      {"UnknownAttributeOfABase", "<base path='x' bogus='1'/>", 2,
       "Unrecognized attribute \"bogus\". (AttributeParser::Parse)", nullptr},
      {"SourceWithoutLocation", "<source/>", 2, nullptr,
       "Location not specified. Call support. (OpenSourceOrTargetPath::Validate)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();  // a failed validation stops the engine
    list.Clear();
    collected.clear();
    InstallerStatus loaded = Load(c.document);
    EXPECT_EQ(loaded.level, c.loadError ? InstallerStatus::kError : InstallerStatus::kSuccess);
    EXPECT_EQ(loaded.message, c.loadError ? c.loadError : "");
    EXPECT_EQ(list.GetCount(), c.operations);
    EXPECT_EQ(list.Validate(collected), c.validationError == nullptr);
    if (c.validationError) {
      ASSERT_FALSE(collected.empty());
      EXPECT_EQ(collected.back().message, c.validationError);
    }
  }
}

}  // namespace
}  // namespace Corvanta::Installer
