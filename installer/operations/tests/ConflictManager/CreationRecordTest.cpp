// The creation record read back and carried out by a later run: only what the killed run made, and
// is still as it left it, is deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CreationRecord.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

using Commit::CreatedObject;
using Corvanta::Test::TempDir;
using Corvanta::Test::TempDirTest;

class ConflictCreationRecord : public TempDirTest {
 protected:
  std::string Record() const { return temp.Join(".install.CreatedObjects"); }
  // Listed, made as the pre-creation makes it, identified when `identified`.
  CreatedObject Made(const std::string& relative, bool folder, bool identified, std::vector<CreatedObject>* made) const {
    CreatedObject object{temp.Join(relative), folder};
    if (folder)
      temp.MakeFolder(relative);
    else
      temp.WriteFile(relative, "");
    if (identified) {
      EXPECT_TRUE(Commit::GetIdentity(object.path, &object.device, &object.inode));
      made->push_back(object);
    }
    return object;
  }
};

// Names may hold any byte but NUL.
TEST_F(ConflictCreationRecord, ListsAndIdentitiesComeBackAsWritten) {
  std::vector<CreatedObject> made;
  const std::vector<CreatedObject> listed = {Made("a b.temp", false, true, &made), Made("12:34\nI 1.temp", false, false, &made),
                                             Made("d.temp", true, true, &made)};
  ASSERT_TRUE(Commit::WriteCreationRecord(Record(), listed));
  struct stat st;
  ASSERT_EQ(stat(Record().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_TRUE(Commit::AddIdentities(Record(), made));
  std::vector<CreatedObject> read;
  ASSERT_TRUE(Commit::ReadCreationRecord(Record(), &read));
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].path, listed[i].path);
    EXPECT_EQ(read[i].folder, listed[i].folder);
  }
  EXPECT_EQ(read[0].inode, made[0].inode);
  EXPECT_EQ(read[1].inode, 0u) << "never identified";
  EXPECT_EQ(read[2].inode, made[1].inode);
}

TEST_F(ConflictCreationRecord, ALaterRunDeletesOnlyWhatTheKilledRunMadeAndLeftAsItWas) {
  std::vector<CreatedObject> made;
  std::vector<CreatedObject> listed = {
      Made("kept", true, true, &made),              // holds something the run did not make
      Made("kept/mine.temp", false, true, &made),   // written since it was made: it goes
      Made("gone", true, true, &made),              // holds only what the run made: it goes
      Made("gone/n.temp", false, true, &made),
      Made("replaced.temp", false, true, &made),    // another file stands at the name now
      Made("unidentified.temp", false, false, &made),  // the run died while it made the objects
      Made("filled.temp", false, false, &made),     // unidentified, and not as the run made it
      CreatedObject{temp.Join("never.temp"), false},  // listed, never made
  };
  ASSERT_TRUE(Commit::WriteCreationRecord(Record(), listed));
  ASSERT_TRUE(Commit::AddIdentities(Record(), made));
  temp.WriteFile("kept/mine.temp", "written");
  temp.WriteFile("kept/mine.temp.writeCacheBackup", "backup");
  temp.WriteFile("kept/user.txt", "the user's");
  // Made while the run's file still stands, so that it cannot get that file's inode.
  ASSERT_EQ(std::rename(temp.WriteFile("other", "someone else's").c_str(), temp.Join("replaced.temp").c_str()), 0);
  temp.WriteFile("filled.temp", "someone else's");
  // A record cut short in its last line: what precedes it counts.
  std::ofstream(Record(), std::ios::app) << "I 12";

  Commit::DeleteRecordedObjects(Record());
  for (const char* gone : {"kept/mine.temp", "kept/mine.temp.writeCacheBackup", "gone", "unidentified.temp"})
    EXPECT_FALSE(TempDir::Exists(temp.Join(gone))) << gone;
  for (const char* stays : {"kept", "kept/user.txt", "replaced.temp", "filled.temp"})
    EXPECT_TRUE(TempDir::Exists(temp.Join(stays))) << stays;
  EXPECT_FALSE(TempDir::Exists(Record()));
}

}  // namespace
}  // namespace Corvanta::Installer
