// The trust check of a file that another user could have put in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Corvanta/Installer/Foundation/Test/TrustTesting.h"
#include "Corvanta/Installer/Foundation/Trust.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {
namespace {

// The one path whose owner the fake reports as another user; everything else as lstat says.
std::string plantedPath;
// Fakes the owner alone, since giving a file to another user normally takes root rights. The real
// lstat runs first, so a missing file still fails and the mode bits are the true ones.
bool PlantedFacts(const std::string& path, struct stat* out) {
  if (::lstat(path.c_str(), out) != 0) return false;
  if (path == plantedPath) out->st_uid = 4242;
  return true;
}

class TrustTest : public Corvanta::Test::TempDirTest {
 protected:
  void TearDown() override {
    // A failed ASSERT leaves the test before its own reset, so the hook is put back here as well.
    Testing::SetTrustFileFacts(nullptr);
    plantedPath.clear();
  }
};

TEST_F(TrustTest, AFileIsTrustedOnlyWhenNoOneElseMadeItOrCanChangeIt) {
  enum How { kOwn, kMissing, kOtherOwner, kWritableByGroup, kWritableByAll, kLink, kFolder };
  const struct Case {
    const char* name;
    How how;
    const char* why;  // null: trusted
  } cases[] = {
      {"the user's own", kOwn, nullptr},
      {"none there", kMissing, nullptr},
      {"another user's", kOtherOwner, "belongs to user 4242"},
      {"the group may write it", kWritableByGroup, "can be written by other users"},
      {"everyone may write it", kWritableByAll, "can be written by other users"},
      {"a link", kLink, "is a symbolic link"},
      {"a folder", kFolder, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number of the kind goes into the name, because the cases share one temporary folder.
    const std::string name = "prefs-" + std::to_string(int(c.how));
    const std::string path = temp.Join(name);
    switch (c.how) {
      case kMissing:
        break;
      case kLink:
        // The target is an ordinary file of the user, so the link itself is the one thing to
        // object to.
        ASSERT_EQ(::symlink(temp.WriteFile("target", "x").c_str(), path.c_str()), 0);
        break;
      case kFolder:
        temp.MakeFolder(name);
        break;
      default:
        temp.WriteFile(name, "x");
        // The mode is set explicitly because the umask affects that of a new file. The other
        // owner's file gets 0644 too, which leaves its owner as the sole reason to refuse it.
        ASSERT_EQ(::chmod(path.c_str(), c.how == kWritableByGroup ? 0664 : c.how == kWritableByAll ? 0666 : 0644), 0);
    }
    if (c.how == kOtherOwner) {
      plantedPath = path;
      Testing::SetTrustFileFacts(PlantedFacts);
    }
    std::string why;
    EXPECT_EQ(IsTrustedFile(path, &why), c.why == nullptr) << why;
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // Later cases need the real owner again.
    Testing::SetTrustFileFacts(nullptr);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
