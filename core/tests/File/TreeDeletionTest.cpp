// Tree deletion never reaches outside its tree: names from disk, links, swapped folders, entries
// of every kind and trees deeper than any path.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FileTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"
#include "File/Posix.h"

namespace Corvanta::File {
namespace {
using Corvanta::Test::TempDir;
using FileTest::ModeOf;

class FileTreeDeletion : public Corvanta::Test::TempDirTest {
 protected:
  void TearDown() override { Testing::SetTreeEntryHook(nullptr); }

  // Runs `action` once, from inside the walk, just before the entry `name` is deleted.
  void BeforeDeleting(const char* name, std::function<void()> action) {
    hookName = name;
    hookAction = std::move(action);
    Testing::SetTreeEntryHook([](const char* entry) {
      if (hookAction && hookName == entry) std::exchange(hookAction, nullptr)();
    });
  }

  // `depth` nested folders named `name` below `top`, made relative to open folders since their
  // paths are too long for the system; the deepest gets a file "f". Answers the deepest path.
  std::string MakeDeepTree(const std::string& top, const std::string& name, int depth) {
    EXPECT_EQ(::mkdir(top.c_str(), 0777), 0);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = top;
    for (int i = 0; i < depth && fd >= 0; ++i) {
      EXPECT_EQ(::mkdirat(fd, name.c_str(), 0777), 0);
      int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
      path += "/" + name;
    }
    EXPECT_GE(fd, 0);
    int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(file, 0);
    ::close(file);
    ::close(fd);
    return path;
  }

  static inline std::string hookName;
  static inline std::function<void()> hookAction;
};

TEST_F(FileTreeDeletion, NamesReadFromDiskAreNeverTurnedIntoPaths) {
  // Turning '\' into '/' is for paths callers write; in a name from disk it would lead out.
  temp.WriteFile("victim", "keep");
  temp.MakeFolder("victims");
  temp.WriteFile("victims/keep", "keep");
  std::string tree = temp.MakeFolder("tree/a");
  temp.WriteFile("tree/..\\victim", "x");
  temp.MakeFolder("tree/a/..\\..\\victims");
  temp.WriteFile("tree/a/..\\..\\victims/keep", "x");
  EXPECT_TRUE(DeleteDirectoryTree(temp.Join("tree").c_str(), false));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree")));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("victim")), "keep");
  EXPECT_EQ(TempDir::ReadFile(temp.Join("victims/keep")), "keep");
}

TEST_F(FileTreeDeletion, AFolderSwappedForALinkBeforeItIsEnteredGoesAsTheLink) {
  std::string outside = temp.MakeFolder("outside");
  temp.WriteFile("outside/keep", "keep");
  temp.MakeFolder("tree/sub");
  temp.WriteFile("tree/sub/keep", "x");
  BeforeDeleting("sub", [&] {
    ASSERT_EQ(::rename(temp.Join("tree/sub").c_str(), temp.Join("moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), temp.Join("tree/sub").c_str()), 0);
  });
  EXPECT_TRUE(DeleteDirectoryTree(temp.Join("tree").c_str(), false));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree")));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/keep")), "keep");
}

TEST_F(FileTreeDeletion, AFolderSwappedForALinkWhileItIsEmptiedNeverRedirectsTheDeletions) {
  std::string outside = temp.MakeFolder("outside");
  temp.WriteFile("outside/keep", "keep");
  temp.WriteFile("outside/other", "keep");
  temp.MakeFolder("tree/sub");
  temp.WriteFile("tree/sub/keep", "x");
  temp.WriteFile("tree/sub/other", "x");
  BeforeDeleting("keep", [&] {
    ASSERT_EQ(::rename(temp.Join("tree/sub").c_str(), temp.Join("moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), temp.Join("tree/sub").c_str()), 0);
  });
  // The folder's entries go from where the folder really is; the link in its place is no folder.
  EXPECT_FALSE(DeleteDirectoryTree(temp.Join("tree").c_str(), false));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOTDIR);
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/keep")), "keep");
  EXPECT_EQ(TempDir::ReadFile(temp.Join("outside/other")), "keep");
  EXPECT_FALSE(TempDir::Exists(temp.Join("moved/keep")));
  EXPECT_FALSE(TempDir::Exists(temp.Join("moved/other")));
}

TEST_F(FileTreeDeletion, ClearingReadOnlyNeverChangesWhatALinkPointsTo) {
  std::string file = temp.WriteFile("outside-file", "keep");
  std::string folder = temp.MakeFolder("outside-folder");
  ::chmod(file.c_str(), 0444);
  ::chmod(folder.c_str(), 0555);
  std::string readOnly = temp.MakeFolder("tree/ro");
  temp.WriteFile("tree/ro/f", "x");
  ::chmod(temp.Join("tree/ro/f").c_str(), 0444);
  ::chmod(readOnly.c_str(), 0555);
  ASSERT_EQ(::symlink(file.c_str(), temp.Join("tree/linkToFile").c_str()), 0);
  ASSERT_EQ(::symlink(folder.c_str(), temp.Join("tree/ro/linkToFolder").c_str()), 0);
  EXPECT_TRUE(DeleteDirectoryTree(temp.Join("tree").c_str(), true));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree")));
  EXPECT_EQ(ModeOf(file), mode_t(0444));
  EXPECT_EQ(ModeOf(folder), mode_t(0555));
}

TEST_F(FileTreeDeletion, FifosAndSocketsGoLikeFiles) {
  std::string tree = temp.MakeFolder("tree/sub");
  ASSERT_EQ(::mkfifo(temp.Join("tree/fifo").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = temp.Join("tree/sub/socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  EXPECT_TRUE(DeleteDirectoryContents(temp.Join("tree").c_str(), false));
  EXPECT_TRUE(IsDirectory(temp.Join("tree").c_str()));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree/fifo")));
  EXPECT_FALSE(TempDir::Exists(temp.Join("tree/sub")));
}

TEST_F(FileTreeDeletion, TreesDeeperThanAnyPathGoWhole) {
  // 150 folders of 60 characters: about 9,000 characters, more than the system takes as a path,
  // and deeper than the folders a walk keeps open at once.
  std::string name(60, 'n');
  std::string tree = temp.Join("tree");
  std::string deepest = MakeDeepTree(tree, name, 150);
  ASSERT_GT(deepest.size(), size_t(PATH_MAX));
  // Beside the tree, a folder named like its first levels, which a cut path could name.
  temp.MakeFolder(name);
  temp.WriteFile(name + "/keep", "keep");
  EXPECT_TRUE(DeleteDirectoryTree(tree.c_str(), false));
  EXPECT_FALSE(TempDir::Exists(tree));
  EXPECT_EQ(TempDir::ReadFile(temp.Join(name + "/keep")), "keep");
}

TEST_F(FileTreeDeletion, AFolderMovedOutOfADeepTreeEndsTheWalkThere) {
  // A folder reopened from below must be the one the walk left: once a part of the tree is moved
  // out, ".." leads to folders that are not the tree's, such as one beside it named like its own.
  std::string tree = temp.Join("tree");
  MakeDeepTree(tree, "d", 100);
  temp.MakeFolder("elsewhere");
  std::string lookalike = temp.MakeFolder("d");
  std::string twenty = tree;
  for (int i = 0; i < 20; ++i) twenty += "/d";
  BeforeDeleting("f", [&] { ASSERT_EQ(::rename(twenty.c_str(), temp.Join("elsewhere/x").c_str()), 0); });
  EXPECT_FALSE(DeleteDirectoryTree(tree.c_str(), false));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ESTALE);
  EXPECT_TRUE(IsDirectory(lookalike.c_str()));
  EXPECT_TRUE(IsDirectory(temp.Join("elsewhere").c_str()));
}

// A layer above the POSIX layer sees the whole tree deletion as one request and can refuse it.
uint8_t RefuseRemoval(Layer*, Request* request) {
  return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "refused %s mode %u", request->path,
                     unsigned(request->mode));
}
LayerTable MakeRefuser() {
  LayerTable table{};
  table.slots[kOpRemoveDirectory / 4] = RefuseRemoval;
  return table;
}
const LayerTable kRefuser = MakeRefuser();

TEST_F(FileTreeDeletion, ALayerAboveSeesTheDeletionAsOneRequest) {
  std::string tree = temp.MakeFolder("tree/a");
  temp.WriteFile("tree/a/f", "x");
  ASSERT_TRUE(PushLayer(GetStack(), &kRefuser));
  bool deleted = DeleteDirectoryTree(temp.Join("tree").c_str(), true);
  std::string record = FileTest::NewestRecordText();
  EXPECT_TRUE(PopLayer(&kRefuser));
  EXPECT_FALSE(deleted);
  EXPECT_EQ(record, "refused " + temp.Join("tree") + " mode " +
                        std::to_string(kRemoveContents | kRemoveClearReadOnly));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("tree/a/f")), "x");
}

}  // namespace
}  // namespace Corvanta::File
