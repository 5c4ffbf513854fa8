// The full paths of file-list elements: joined as written, never leading out of their scope.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Foundation/Paths.h"

namespace Corvanta::Installer::Test {
namespace {

// The path is appended to the scope character by character; the check only counts how deep it
// goes. "Data\..\Maps" runs through depths 1, 0, 1 and passes, while "Data\..\..\x" falls to -1
// and is refused.
TEST(ScopedPath, JoinsAsWrittenAndRefusesWhatLeavesTheScope) {
  const ScopeRoot kAllowed = ScopeRoot::kAllowed, kRefused = ScopeRoot::kRefused;
  struct Case {
    const char* name;
    // Without a closing separator the first name of the path extends the scope's last one: "\g"
    // and "x" make "\gx". Then "x\.." leads to the parent of "\g" and is refused. An empty scope
    // switches the check off.
    const char* scope;
    const char* path;
    // kRefused also turns away a path that ends on the scope folder itself, such as "" or
    // "Data\..".
    ScopeRoot root;
    const char* full;  // null: refused
  } cases[] = {
      {"plain join", "\\home\\u\\Game\\", "Data\\Maps", kAllowed, "\\home\\u\\Game\\Data\\Maps"},
      {"scope without separator joined unchanged", "\\home\\u\\Game", "Data", kAllowed, "\\home\\u\\GameData"},
      {"dots inside names", "\\g\\", "a..b\\...\\x..", kAllowed, "\\g\\a..b\\...\\x.."},
      {"climbs and comes back", "\\g\\", "Data\\..\\Maps", kAllowed, "\\g\\Data\\..\\Maps"},
      {"leading separator stays below", "\\g\\", "\\Maps", kAllowed, "\\g\\\\Maps"},
      {"empty path allowed", "\\g\\", "", kAllowed, "\\g\\"},
      {"parent", "\\g\\", "..", kAllowed, nullptr},
      {"parent behind a name", "\\g\\", "Data\\..\\..\\x", kAllowed, nullptr},
      {"slash form", "\\g\\", "Data/../../x", kAllowed, nullptr},
      {"dot does not hide a climb", "\\g\\", ".\\..\\x", kAllowed, nullptr},
      {"leading separator then parent", "\\g\\", "\\..\\x", kAllowed, nullptr},
      {"parent of an extended scope name", "\\g", "x\\..\\..", kAllowed, nullptr},
      {"extended name then its parent", "\\g", "x\\..", kAllowed, nullptr},
      {"root refused: empty", "\\g\\", "", kRefused, nullptr},
      {"root refused: dot", "\\g\\", ".\\", kRefused, nullptr},
      {"root refused: climbs back to it", "\\g\\", "Data\\..", kRefused, nullptr},
      {"root refused: separators only", "\\g\\", "\\/", kRefused, nullptr},
      {"root refused: unseparated scope", "\\g", "", kRefused, nullptr},
      {"below the root under refusal", "\\g\\", "Data", kRefused, "\\g\\Data"},
      {"extended name is no root", "\\g", "x", kRefused, "\\gx"},
      {"outside every scope the path stands alone", "", "..\\..\\etc", kRefused, "..\\..\\etc"},
      {"outside every scope an empty path", "", "", kRefused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker value: a refused join must leave the caller's string untouched, so no half-checked
    // path can be used by mistake.
    std::string full = "unchanged";
    InstallerStatus status = JoinScopedPath(c.scope, c.path, "Test::Op", &full, c.root);
    if (c.full) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
      EXPECT_EQ(full, c.full);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionDefaultError);
      // The operation passed by the caller appears in the message and shows which step asked for
      // the path.
      EXPECT_NE(status.message.find("(Test::Op)"), std::string::npos) << status.message;
      EXPECT_EQ(full, "unchanged");
    }
  }
}

TEST(ScopedPath, MessagesNameThePathAndTheFolderInSlashForm) {
  std::string full;
  // The root argument is left at its default here, as a climb is refused whatever it says.
  InstallerStatus climb = JoinScopedPath("\\home\\u\\", "a\\..\\..\\b", "DeleteFile::ConflictCheck", &full);
  EXPECT_NE(climb.message.find("\"a/../../b\""), std::string::npos) << climb.message;
  EXPECT_NE(climb.message.find("\"/home/u/\""), std::string::npos) << climb.message;
  // An empty path ends on the scope folder, which is refused for this call and gets a text
  // different from that of a climb.
  InstallerStatus rootDelete = JoinScopedPath("\\home\\u\\", "", "DeleteFile::ConflictCheck", &full, ScopeRoot::kRefused);
  EXPECT_NE(rootDelete.message.find("\"/home/u/\""), std::string::npos) << rootDelete.message;
  EXPECT_NE(rootDelete.message, climb.message);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
