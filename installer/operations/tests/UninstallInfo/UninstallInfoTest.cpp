/*
 * Tests the rule that says how an uninstall treats a recorded file or folder. A keyword sets the
 * rule's type, the two validations decide whether type and message suit a file or a folder, and
 * WriteAttributes turns both into escaped XML attributes. IsRecorded tells whether the entry is
 * listed at all. Every case builds a fresh rule, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Operations/UninstallInfo.h"

namespace Corvanta::Installer {
namespace {

// The match is exact: another case, a trailing blank and an empty text are refused alike. The
// error quotes the text as given, so the empty one reads: Unrecognized uninstall type "".
TEST(UninstallInfo, SetUninstallTypeTakesOnlyExactKeywords) {
  struct Case {
    const char* text;
    int32_t type;  // what the rule holds afterwards
    bool ok;
  } cases[] = {
      {"normal", UninstallInfo::normal, true},        {"skip", UninstallInfo::skip, true},
      {"defer", UninstallInfo::defer, true},          {"recursive", UninstallInfo::recursive, true},
      {"force_recursive", UninstallInfo::force_recursive, true},
      {"Skip", UninstallInfo::normal, false},         {"", UninstallInfo::normal, false},
      {"skip ", UninstallInfo::normal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UninstallInfo rule;
    rule.type = UninstallInfo::defer;  // a refused keyword must put it back to normal
    const InstallerStatus status = rule.SetUninstallType(c.text);
    EXPECT_EQ(rule.type, c.type);
    if (c.ok) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_NE(status.message.find(std::string("Unrecognized uninstall type \"") + c.text + "\"."), std::string::npos)
          << status.message;
    }
  }
}

// Two limits are checked. Both recursive types are errors for a file and valid for a folder, and a
// message without recursion is an error for either, since normal and defer refuse it even on a
// folder. The fragments show that the error quotes the message and names the method that reported
// it.
TEST(UninstallInfo, ValidationKeepsRecursionAndMessagesToFolders) {
  struct Case {
    const char* name;
    int32_t type;
    const char* message;
    const char* fileError;    // fragment of ValidateForFile's error; null: valid
    const char* folderError;  // likewise for ValidateForFolder
  } cases[] = {
      {"plain", UninstallInfo::normal, "", nullptr, nullptr},
      {"skip", UninstallInfo::skip, "", nullptr, nullptr},
      {"recursive with a message", UninstallInfo::recursive, "Bye", "recursive uninstallation on folders", nullptr},
      {"force_recursive", UninstallInfo::force_recursive, "", "recursive uninstallation on folders", nullptr},
      {"message without recursion", UninstallInfo::normal, "Bye", "(such as \"Bye\")", "(such as \"Bye\")"},
      {"defer with a message", UninstallInfo::defer, "Bye", "(UninstallInfo::ValidateForFile)",
       "(UninstallInfo::ValidateForFolder)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallInfo rule;
    rule.type = c.type;
    rule.option_message = c.message;
    const InstallerStatus file = rule.ValidateForFile(), folder = rule.ValidateForFolder();
    EXPECT_EQ(file.level, c.fileError ? InstallerStatus::kError : InstallerStatus::kSuccess);
    if (c.fileError) {
      EXPECT_NE(file.message.find(c.fileError), std::string::npos) << file.message;
    }
    EXPECT_EQ(folder.level, c.folderError ? InstallerStatus::kError : InstallerStatus::kSuccess);
    if (c.folderError) {
      EXPECT_NE(folder.message.find(c.folderError), std::string::npos) << folder.message;
    }
  }
}

// A type outside the known values, such as 9, behaves like normal: no attributes, but recorded. Of
// these types skip alone is not recorded, though it still has its attribute text. The message is
// written for recursive and left out for force_recursive.
TEST(UninstallInfo, WriteAttributesAndIsRecorded) {
  struct Case {
    const char* name;
    int32_t type;
    const char* message;
    const char* attributes;
    bool recorded;
  } cases[] = {
      {"normal", UninstallInfo::normal, "", "", true},
      {"out of range", 9, "", "", true},
      {"skip", UninstallInfo::skip, "", "type=\"skip\"", false},
      {"defer", UninstallInfo::defer, "", "type=\"defer\"", true},
      {"recursive", UninstallInfo::recursive, "", "type=\"recursive\"", true},
      {"recursive, escaped message", UninstallInfo::recursive, "Save \"A\" & <B>?",
       "type=\"recursive\" option_message=\"Save &quot;A&quot; &amp; &lt;B&gt;?\"", true},
      {"force_recursive drops its message", UninstallInfo::force_recursive, "Bye", "type=\"force_recursive\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallInfo rule;
    rule.type = c.type;
    rule.option_message = c.message;
    EXPECT_EQ(rule.WriteAttributes(), c.attributes);
    EXPECT_EQ(rule.IsRecorded(), c.recorded);
  }
}

// Each ampersand grows to five characters, so the 1003 of the message become 5003. The comparison
// covers the whole text: a cut at a fixed length could leave half an entity, which makes the XML
// unreadable, and would lose the closing "end".
TEST(UninstallInfo, ALongMessageIsWrittenWholeAndNeverCutInsideAnEntity) {
  UninstallInfo rule;
  rule.type = UninstallInfo::recursive;
  rule.option_message = std::string(1000, '&') + "end";
  std::string entities;
  for (int i = 0; i < 1000; ++i) entities += "&amp;";
  EXPECT_EQ(rule.WriteAttributes(), "type=\"recursive\" option_message=\"" + entities + "end\"");
}

}  // namespace
}  // namespace Corvanta::Installer
