// The base path of relative archive paths and the path joins around it.
#include <Corvanta/Error.h>
#include <Corvanta/Lock.h>
#include <Corvanta/Archive/SFile.h>
#include <Corvanta/System.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Archive/Errors.h"
#include "Registry/BasePath.h"
#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"

namespace Varko = Corvanta::Varko;
using RegistryTest::NewestRecordText;

namespace {
// The string is built before the lock is given back, so the returned text stays whole even if
// another thread sets the base path afterwards.
std::string CurrentBasePath() {
  Varko::Registry* registry = Varko::GetRegistry();
  Corvanta::Lock::ScopedNativeLock hold(&registry->basePathMutex);
  return registry->basePath;
}

// Keeps the path up to and including its last slash, so a bundle at "/a/App" gives "/a/". Without
// a slash, find_last_of gives npos, npos + 1 wraps to 0 and the result is empty.
std::string ApplicationFolder() {
  char bundle[4096];
  EXPECT_TRUE(Corvanta::System::GetMainBundlePath(bundle, sizeof bundle));
  std::string path = bundle;
  return path.substr(0, path.find_last_of('/') + 1);
}

// The base path lives in the shared registry and outlasts a test, so the teardown sets the empty
// path to bring the default back. Otherwise the comparison with the application's folder would
// depend on the order of the tests.
class BasePath : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(SFileSetBasePath("")); }
};
}  // namespace

TEST(PathSeparator, AppendedLikeThePathsFirstSeparator) {
  struct Case {
    const char* name;
    const char* path;
    const char* result;
  } cases[] = {
      {"backslash path gets a backslash", "C:\\games\\data", "C:\\games\\data\\"},
      {"slash path ending with a backslash has it replaced", "/games/data\\", "/games/data/"},
      {"backslash path ending with a slash has it replaced", "C:\\games/", "C:\\games\\"},
      {"path ending with its separator is kept", "/games/", "/games/"},
      {"path without a separator gets a slash", "games", "games/"},
      {"empty path stays empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[32];
    // The copy is unchecked: a new case has to leave room in the 32 bytes for the separator and
    // the terminator.
    std::strcpy(buffer, c.path);
    EXPECT_TRUE(Varko::AppendPathSeparator(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, c.result);
  }
  // Five letters and the terminator fill the six bytes, so there is no room for a separator; the
  // refusal must leave the text as it was.
  char full[6] = "games";
  EXPECT_FALSE(Varko::AppendPathSeparator(full, sizeof full));
  EXPECT_STREQ(full, "games");
}

TEST(MakeFullPath, JoinsWithOneSeparatorAndMakesThemAlike) {
  struct Case {
    const char* name;
    const char* folder;
    const char* relative;
    const char* result;
  } cases[] = {
      {"slash folder, backslash relative with a leading one", "/games/data", "\\maps\\one.vrk",
       "/games/data/maps/one.vrk"},
      {"folder ending with a separator", "/games/", "//x", "/games/x"},
      {"backslash folder", "C:\\games", "sub/x", "C:\\games\\sub\\x"},
      {"folder without a separator", "games", "x\\y", "games/x/y"},
      {"empty folder gives the relative path alone", "", "\\maps\\one", "maps\\one"},
      {"empty relative path", "/games", "", "/games/"},
      {"null parts", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old text shows that an empty result is really written, as the case with null parts
    // expects.
    char buffer[64] = "junk";
    EXPECT_TRUE(SFileMakeFullPath(buffer, sizeof buffer, c.folder, c.relative));
    EXPECT_STREQ(buffer, c.result);
  }
}

TEST(MakeFullPath, ResultThatDoesNotFitIsRefusedNotCut) {
  // Eight characters and the terminator fill the nine bytes; the longer relative path below needs
  // ten.
  char buffer[9];
  EXPECT_TRUE(SFileMakeFullPath(buffer, sizeof buffer, "/abc", "def"));  // 8 characters
  EXPECT_STREQ(buffer, "/abc/def");
  Varko::SetLastError(0);
  EXPECT_FALSE(SFileMakeFullPath(buffer, sizeof buffer, "/abc", "defg"));
  // The text of the first call is gone too: a refusal empties the buffer.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_BAD_PATHNAME);
}

TEST_F(BasePath, StartsAtTheApplicationsFolderAndTheEmptyPathRestoresIt) {
  EXPECT_EQ(CurrentBasePath(), ApplicationFolder());
  ASSERT_TRUE(SFileSetBasePath("/srv/games"));
  EXPECT_EQ(CurrentBasePath(), "/srv/games/");
  ASSERT_TRUE(SFileSetBasePath(""));
  EXPECT_EQ(CurrentBasePath(), ApplicationFolder());
}

TEST_F(BasePath, SeparatorFollowsThePath) {
  ASSERT_TRUE(SFileSetBasePath("C:\\games\\data"));
  EXPECT_EQ(CurrentBasePath(), "C:\\games\\data\\");
  ASSERT_TRUE(SFileSetBasePath("/games/data\\"));
  EXPECT_EQ(CurrentBasePath(), "/games/data/");
}

TEST_F(BasePath, TakesTwoHundredFiftyEightCharactersAndRefusesMore) {
  // One slash and 257 letters make 258 characters, stored as 259 with the added separator. One
  // letter more, below, is refused.
  const std::string longest = "/" + std::string(257, 'a');
  ASSERT_TRUE(SFileSetBasePath(longest.c_str()));
  EXPECT_EQ(CurrentBasePath(), longest + "/");

  Varko::SetLastError(0);
  const std::string tooLong = "/" + std::string(258, 'b');
  EXPECT_FALSE(SFileSetBasePath(tooLong.c_str()));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_BAD_PATHNAME);
  EXPECT_EQ(NewestRecordText(), "SFileSetBasePath - SFILE_ERROR_BAD_PATHNAME");
  EXPECT_EQ(CurrentBasePath(), longest + "/");  // the previous one stays
}

TEST_F(BasePath, RelativePathsAreJoinedToItAndMadeAbsolute) {
  ASSERT_TRUE(SFileSetBasePath("/srv/games"));
  char out[1024] = "junk";
  // The leading backslash is dropped, the folder and the ".." after it cancel out, and the
  // remaining backslashes become the slashes of the base path.
  ASSERT_TRUE(Varko::JoinBasePath("\\data\\..\\maps\\one.vrk", out, sizeof out));
  EXPECT_STREQ(out, "/srv/games/maps/one.vrk");

  // Longer than the 1024-byte output on its own, whatever the base path is.
  const std::string deep(1100, 'x');
  Varko::SetLastError(0);
  EXPECT_FALSE(Varko::JoinBasePath(deep.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_BAD_PATHNAME);
}
