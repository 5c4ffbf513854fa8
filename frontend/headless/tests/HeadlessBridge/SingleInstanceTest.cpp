#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Bridge/BridgeTesting.h"
#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Symbols.h"

namespace {

namespace I = Corvanta::Installer;

// A product of this test run alone, so that parallel runs never see each other.
class ProductName {
 public:
  ProductName() {
    name_ = "Instance Test " + std::to_string(getpid());
    I::InstallerProductData.Set("ProductName", name_.c_str());
    I::Testing::ResetInstanceCheck();
  }
  ~ProductName() {
    I::Testing::ResetInstanceCheck();
    I::InstallerProductData.Clear();
  }

 private:
  std::string name_;
};

// A second process: it checks, tells the parent what it saw, and holds its name until the parent
// closes `release`.
struct Child {
  Child() {
    EXPECT_EQ(pipe(answer), 0);
    EXPECT_EQ(pipe(release), 0);
    pid = fork();
    if (pid == 0) {
      close(answer[0]);
      close(release[1]);  // the parent's end: its closing lets this process go
      I::Testing::ResetInstanceCheck();  // a process of its own looks for itself
      char seen = I::InstallerIsAlreadyRunning() ? 'y' : 'n';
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

TEST(HeadlessSingleInstance, TheNameComesFromTheApplicationNameElseTheProductName) {
  I::InstallerProductData.Set("ProductName", "Gravok II");
  EXPECT_EQ(I::GetInstanceName(), "(Corvanta Entertainment) Gravok II Installer");
  I::InstallerProductData.Set("ApplicationName", "Gravok II Gold");
  EXPECT_EQ(I::GetInstanceName(), "(Corvanta Entertainment) Gravok II Gold Installer");
  I::InstallerProductData.Clear();
}

}  // namespace
