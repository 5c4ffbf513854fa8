#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/BridgeTesting.h"
#include "Corvanta/Platform/ConnectionName.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"

namespace {

namespace I = Corvanta::Installer;
namespace P = Corvanta::Platform;

// A product of this test run alone, so that parallel runs never see each other, and the user's
// folders of its own: the guard's lock files stay in them, as they must, until the test ends.
class ProductName {
 public:
  ProductName() {
    // Open to every user as /var/tmp is: another user's own scope lies in it.
    EXPECT_EQ(chmod(shared_.c_str(), 01777), 0);
    name_ = "Instance Test " + std::to_string(getpid());
    I::InstallerProductData.Set("ProductName", name_.c_str());
    I::Testing::ResetInstanceCheck();
  }
  ~ProductName() {
    I::Testing::ResetInstanceCheck();
    I::InstallerProductData.Clear();
  }

 private:
  Corvanta::Test::TempDir runtime_;  // the session's runtime folder, private to this user
  Corvanta::Test::TempDir shared_;   // the temporary folder
  Corvanta::Test::ScopedEnvironment home_{"CORVANTA_HOME", nullptr};  // which would hide the runtime folder
  Corvanta::Test::ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.c_str()};
  Corvanta::Test::ScopedEnvironment sharedVariable_{"TMPDIR", shared_.c_str()};
  std::string name_;
};

// A second process: it checks, tells the parent what it saw, and holds its name until the parent
// closes `release`.
struct Child {
  // With asNobody, the child is another user who first tries to take the name in the parent's scope.
  explicit Child(bool asNobody = false) {
    EXPECT_EQ(pipe(answer), 0);
    EXPECT_EQ(pipe(release), 0);
    pid = fork();
    if (pid == 0) {
      close(answer[0]);
      close(release[1]);  // the parent's end: its closing lets this process go
      I::Testing::ResetInstanceCheck();  // a process of its own looks for itself
      char seen = asNobody ? TakeTheParentsName() : I::InstallerIsAlreadyRunning() ? 'y' : 'n';
      (void)!write(answer[1], &seen, 1);
      char done;
      (void)!read(release[0], &done, 1);
      _exit(0);
    }
    close(answer[1]);
    close(release[0]);
  }
  char Seen() {
    char seen = '?';
    EXPECT_EQ(read(answer[0], &seen, 1), 1);
    return seen;
  }
  void Exit() {
    close(release[1]);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    close(answer[0]);
  }
  pid_t pid;
  int answer[2], release[2];

 private:
  // 'n' when the other user could not register the name where the parent looks, then holds its own.
  static char TakeTheParentsName() {
    std::string parentScope;
    if (!Corvanta::System::GetUserFolder(Corvanta::System::Folder::kRuntime, &parentScope)) return '?';
    passwd* nobody = getpwnam("nobody");
    if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return '?';
    if (P::RegisterConnectionName(parentScope, I::GetInstanceName()) != P::NameRegistration::kFailed) return 'y';
    I::Testing::ResetInstanceCheck();
    return I::InstallerIsAlreadyRunning() ? 'y' : 'n';  // in a scope of its own
  }
};

TEST(HeadlessSingleInstance, ASecondProcessSeesTheFirstAndTheNameIsFreedWhenItEnds) {
  ProductName product;
  Child first;
  ASSERT_EQ(first.Seen(), 'n');  // it was first and holds the name now
  EXPECT_TRUE(I::InstallerIsAlreadyRunning());
  EXPECT_FALSE(I::InstallerIsAlreadyRunning());  // once per process: no second look
  first.Exit();

  I::Testing::ResetInstanceCheck();
  EXPECT_FALSE(I::InstallerIsAlreadyRunning());  // the ended process left the name free
  Child second;
  EXPECT_EQ(second.Seen(), 'y');  // and now this process holds it
  second.Exit();
}

// Another user can neither take this user's name first nor see it: an installer of root still runs
// while one of nobody holds the same product's name.
TEST(HeadlessSingleInstance, AnotherUserCannotTakeTheName) {
  if (geteuid() != 0 || !getpwnam("nobody")) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  ProductName product;
  Child other(true);
  ASSERT_EQ(other.Seen(), 'n');
  EXPECT_FALSE(I::InstallerIsAlreadyRunning());
  other.Exit();
}

// A product's name comes from its data: whatever it holds, the lock stays one file in the scope.
TEST(HeadlessSingleInstance, ANameLikeAPathStaysInItsFolder) {
  Corvanta::Test::TempDir scope;
  ASSERT_EQ(P::RegisterConnectionName(scope.Path(), "../../escape/x"), P::NameRegistration::kRegistered);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scope.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(std::filesystem::exists(scope.Path() + "/../../escape"));
  EXPECT_EQ(P::RegisterConnectionName(scope.Path(), "../../escape/x"), P::NameRegistration::kTaken);
  EXPECT_TRUE(P::ReleaseConnectionName("../../escape/x"));
}

TEST(HeadlessSingleInstance, TheNameComesFromTheApplicationNameElseTheProductName) {
  I::InstallerProductData.Set("ProductName", "Gravok II");
  EXPECT_EQ(I::GetInstanceName(), "(Corvanta Entertainment) Gravok II Installer");
  I::InstallerProductData.Set("ApplicationName", "Gravok II Gold");
  EXPECT_EQ(I::GetInstanceName(), "(Corvanta Entertainment) Gravok II Gold Installer");
  I::InstallerProductData.Clear();
}

}  // namespace
