/*
 * Checks where a program finds its bundle, its logs, the shared folder and the user's folders.
 * Environment variables and overrides steer each lookup, and the tests compare the resulting
 * paths, file modes and error records. One test starts this same program again from inside a
 * made-up bundle; the child writes what it sees to a report file that the parent reads. Much of
 * the rest concerns refusals: buffers that are too small, and folders that are not private.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "System/SystemInternal.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::System {
namespace {
using SystemTest::EnvGuard;
using SystemTest::ScratchFolder;

std::string OwnExecutable() {
  std::string path;
  EXPECT_TRUE(Internal::ExecutablePath(&path));
  return path;
}

// A bundle is recognised only when the executable lies directly in Contents/MacOS below a folder
// with a name before ".app". So "/opt/.app/Contents/MacOS/Foo" has no bundle, and the result falls
// back to the folder holding the executable, as it does for plain tools; for "/tool" that is the
// root.
TEST(BundlePath, FoundFromTheExecutableLayout) {
  struct {
    const char* executable;
    const char* bundle;
  } cases[] = {
      {"/opt/Foo.app/Contents/MacOS/Foo", "/opt/Foo.app"},
      {"/opt/Foo.app/Contents/MacOS/other", "/opt/Foo.app"},
      {"/opt/bin/tool", "/opt/bin"},
      {"/opt/Foo.app/Contents/Resources/Foo", "/opt/Foo.app/Contents/Resources"},
      {"/opt/Foo/Contents/MacOS/Foo", "/opt/Foo/Contents/MacOS"},
      {"/opt/.app/Contents/MacOS/Foo", "/opt/.app/Contents/MacOS"},
      {"/tool", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(BundlePathOfExecutable(c.executable), c.bundle) << c.executable;
}

TEST(BundlePath, OwnFolderWhenNotInsideABundle) {
  std::string executable = OwnExecutable();
  std::string folder = executable.substr(0, executable.find_last_of('/'));
  char buffer[PATH_MAX];
  // The test program itself runs outside a bundle, so its own folder is the expected answer.
  ASSERT_TRUE(GetMainBundlePath(buffer, sizeof buffer));
  EXPECT_EQ(folder, buffer);

  // Too small: refused with a record, the buffer untouched; never a cut path.
  char small[8];
  std::memset(small, 'Z', sizeof small);
  EXPECT_FALSE(GetMainBundlePath(small, sizeof small));
  EXPECT_EQ(small[0], 'Z');
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
  // Checked with ASSERT because the next line reads through this pointer.
  ASSERT_NE(Error::GetRecords(), nullptr);
  EXPECT_NE(std::strstr(Error::GetRecords()->text, "does not fit"), nullptr);
  EXPECT_FALSE(GetMainBundlePath(nullptr, 100));
  EXPECT_FALSE(GetMainBundlePath(buffer, 0));

  // The logs' setting has nothing to do with where the program lies.
  EnvGuard logs("CORVANTA_LOG_DIR", "/somewhere/logs");
  std::string parent;
  ASSERT_TRUE(GetBundleParentFolder(&parent));
  // The parent keeps its trailing slash: "/build/tests" gives "/build/". The override below gets
  // one added when it is missing.
  EXPECT_EQ(parent, folder.substr(0, folder.find_last_of('/') + 1));
  SetBundleParentOverride("/other");
  ASSERT_TRUE(GetBundleParentFolder(&parent));
  EXPECT_EQ(parent, "/other/");
  // An empty override switches it off again, so later tests see the real folder.
  SetBundleParentOverride("");
}

// Logs go to the user's state folder, never beside the program: a disc cannot take them, a system
// folder should not and a build tree would fill up.
TEST(LogFolder, IsTheUsersStateFolderUnlessSetOtherwise) {
  // A null field leaves that variable unset for the case. The table shows the order of precedence:
  // CORVANTA_LOG_DIR first, then CORVANTA_HOME, then an absolute XDG_STATE_HOME, and last the home
  // folder.
  struct Case {
    const char* name;
    const char* corvantaHome;
    const char* stateHome;  // XDG_STATE_HOME
    const char* logDir;     // CORVANTA_LOG_DIR
    const char* folder;
  } cases[] = {
      {"home", nullptr, nullptr, nullptr, "/home/someone/.local/state/corvanta/"},
      {"XDG_STATE_HOME", nullptr, "/xdg/state", nullptr, "/xdg/state/corvanta/"},
      {"relative XDG_STATE_HOME", nullptr, "xdg/state", nullptr, "/home/someone/.local/state/corvanta/"},
      {"CORVANTA_HOME hides XDG_STATE_HOME", "/tests/home", "/xdg/state", nullptr,
       "/tests/home/.local/state/corvanta/"},
      {"CORVANTA_LOG_DIR", "/tests/home", "/xdg/state", "/tests/logs", "/tests/logs/"},
  };
  // Fixes the last fallback, so the results do not depend on the account running the tests.
  EnvGuard homeVar("HOME", "/home/someone");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard corvantaHome("CORVANTA_HOME", c.corvantaHome);
    EnvGuard stateHome("XDG_STATE_HOME", c.stateHome);
    EnvGuard logDir("CORVANTA_LOG_DIR", c.logDir);
    std::string folder;
    ASSERT_TRUE(GetLogFolder(&folder));
    EXPECT_EQ(folder, c.folder);
  }
  EnvGuard logDir("CORVANTA_LOG_DIR", "/tests/logs");
  // An override set in code wins even over CORVANTA_LOG_DIR, which is still set here.
  SetLogFolderOverride("/override");
  std::string folder;
  ASSERT_TRUE(GetLogFolder(&folder));
  EXPECT_EQ(folder, "/override/");
  SetLogFolderOverride("");
  EXPECT_FALSE(GetLogFolder(nullptr));
}

// The child side of the bundle tests: reports what it sees into the file named by the variable.
TEST(SystemChild, Report) {
  const char* output = std::getenv("CORVANTA_SYSTEM_CHILD_REPORT");
  if (!output) GTEST_SKIP() << "runs only as the child of the bundle tests";
  char bundle[PATH_MAX] = "";
  // A bundle path that does not fit stays empty, which the parent's comparison reports.
  (void)GetMainBundlePath(bundle, sizeof bundle);
  std::string report = std::string("bundle=") + bundle + "\nsaved=" + LoadSavedArguments() + "\n";
  // With the launch route unavailable, GetArguments also appends the saved arguments, which is
  // what the parent wants to see.
  Testing::SetOpenApplicationAvailable(false);
  ArgumentList list;
  GetArguments(&list);
  // Starts at 1 to leave out the program's own path.
  for (size_t i = 1; i < list.pointers.size(); ++i) report += std::string("arg=") + list.pointers[i] + "\n";
  ASSERT_TRUE(SystemTest::WriteFile(output, report));
}

TEST(BundlePath, ProgramInsideABundleReportsTheBundleAndItsSavedArguments) {
  ScratchFolder scratch;
  // Parent and child must agree on the temporary folder, as the saved-arguments file is looked up
  // below it.
  EnvGuard temporary("TMPDIR", scratch.path().c_str());
  std::string executable = SystemTest::MakeBundle(scratch.path(), "Probe", OwnExecutable());
  ASSERT_FALSE(executable.empty());
  std::string bundle = scratch / "Probe.app";
  // Saved by this process, the launcher of the child, under the child's bundle path.
  ASSERT_TRUE(SaveArguments({{bundle, "-from\n\nsaved\n"}, {scratch / "Other.app", "-not-mine"}}));

  std::string report = scratch / "report.txt";
  EnvGuard child("CORVANTA_SYSTEM_CHILD_REPORT", report.c_str());
  std::string ignored;
  // The filter limits the child to the Report test, so it cannot start this test again. The serial
  // number and the empty argument are passed in to be dropped.
  ASSERT_EQ(SystemTest::RunProgram(executable, {"--gtest_filter=SystemChild.Report", "-psn_0_12345", "", "-x"}, &ignored), 0)
      << ignored;
  std::string text = SystemTest::ReadFile(report);
  EXPECT_NE(text.find("bundle=" + bundle + "\n"), std::string::npos) << text;
  // The saved text comes back unchanged, empty line included; only splitting it into arguments
  // drops that line.
  EXPECT_NE(text.find("saved=-from\n\nsaved\n"), std::string::npos) << text;
  // Own arguments first (without the serial number and the empty one), then the saved ones.
  EXPECT_NE(text.find("arg=--gtest_filter=SystemChild.Report\narg=-x\narg=-from\narg=saved\n"), std::string::npos) << text;
}

TEST(SharedFolder, CreatedUnderTheOverrideAndNeverCut) {
  ScratchFolder scratch;
  std::string shared = scratch / "var/lib/corvanta";
  EnvGuard override("CORVANTA_SHARED_DIR", shared.c_str());
  char buffer[1024];
  std::memset(buffer, 'Z', sizeof buffer);
  // A capacity of 1023 is refused before anything is written, while 1024 is accepted below for the
  // same path.
  EXPECT_FALSE(GetFolderPath(buffer, 1023));
  EXPECT_EQ(buffer[0], 'Z');
  // With no umask the folder gets exactly the mode asked for, so write access for others would
  // show. The old umask is restored before the assertion, because a failing ASSERT leaves the test
  // at once and the umask belongs to the whole process.
  mode_t old = umask(0);
  bool ok = GetFolderPath(buffer, sizeof buffer);
  umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(shared, buffer);
  struct stat info {};
  ASSERT_EQ(stat(shared.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0755u);  // not writable for others even with a permissive umask

  // Under a strict umask the folder is still readable for everyone.
  std::string strict = scratch / "strict/corvanta";
  EnvGuard strictOverride("CORVANTA_SHARED_DIR", strict.c_str());
  // A plain mkdir with 0755 would end up as 0700 under this umask, so the mode has to be set apart
  // from creation.
  old = umask(077);
  ok = GetFolderPath(buffer, sizeof buffer);
  umask(old);
  ASSERT_TRUE(ok);
  ASSERT_EQ(stat(strict.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  // Adds 27 characters at a time until the path has at least 1100. That is too long for the
  // 1024-byte buffer but fits the 2048-byte one, and each folder name stays short enough for the
  // file system.
  std::string deep = scratch.path();
  while (deep.size() < 1100) deep += "/abcdefghijklmnopqrstuvwxyz";
  EnvGuard longer("CORVANTA_SHARED_DIR", deep.c_str());
  EXPECT_FALSE(GetFolderPath(buffer, sizeof buffer));
  EXPECT_NE(std::strstr(Error::GetRecords()->text, "does not fit"), nullptr);
  char large[2048];
  EXPECT_TRUE(GetFolderPath(large, sizeof large));
  EXPECT_EQ(deep, large);
}

TEST(UserFolders, FollowTheHomeOverride) {
  ScratchFolder scratch;
  std::string home = scratch / "home";
  mkdir(home.c_str(), 0755);
  EnvGuard corvantaHome("CORVANTA_HOME", home.c_str());
  // CORVANTA_HOME has to hide all three XDG variables; a path from one of them would give itself
  // away by this prefix.
  EnvGuard xdgConfig("XDG_CONFIG_HOME", "/must/not/be/used");
  EnvGuard xdgData("XDG_DATA_HOME", "/must/not/be/used");
  EnvGuard xdgState("XDG_STATE_HOME", "/must/not/be/used");
  std::string path;
  ASSERT_TRUE(GetUserFolder(Folder::kHome, &path));
  EXPECT_EQ(path, home);
  ASSERT_TRUE(GetUserFolder(Folder::kPreferences, &path));
  EXPECT_EQ(path, home + "/.config");
  ASSERT_TRUE(GetUserFolder(Folder::kApplicationSupport, &path));
  EXPECT_EQ(path, home + "/.local/share");
  ASSERT_TRUE(GetUserFolder(Folder::kDesktop, &path));
  EXPECT_EQ(path, home + "/Desktop");
  ASSERT_TRUE(GetUserFolder(Folder::kState, &path));
  EXPECT_EQ(path, home + "/.local/state");
  // Desktop was looked up once without this file and gave the default name. The same call must now
  // pick up the new entry, with $HOME standing for the overridden home and the comment line
  // skipped.
  mkdir((home + "/.config").c_str(), 0755);
  ASSERT_TRUE(SystemTest::WriteFile(home + "/.config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
  ASSERT_TRUE(GetUserFolder(Folder::kDesktop, &path));
  EXPECT_EQ(path, home + "/Schreibtisch");
}

TEST(UserFolders, XdgVariablesWithoutTheOverride) {
  // Null removes the override, so the XDG variables count again. An absolute one is used, while a
  // relative one is ignored in favour of the default below HOME.
  EnvGuard corvantaHome("CORVANTA_HOME", nullptr);
  EnvGuard homeVar("HOME", "/home/someone");
  EnvGuard xdgConfig("XDG_CONFIG_HOME", "/xdg/config");
  EnvGuard xdgData("XDG_DATA_HOME", "relative/ignored");
  std::string path;
  ASSERT_TRUE(GetUserFolder(Folder::kHome, &path));
  EXPECT_EQ(path, "/home/someone");
  ASSERT_TRUE(GetUserFolder(Folder::kPreferences, &path));
  EXPECT_EQ(path, "/xdg/config");
  ASSERT_TRUE(GetUserFolder(Folder::kApplicationSupport, &path));
  EXPECT_EQ(path, "/home/someone/.local/share");
}

TEST(UserFolders, TemporaryFolderMustBeOursAndPrivate) {
  ScratchFolder scratch;
  EnvGuard temporary("TMPDIR", scratch.path().c_str());
  std::string expected = scratch / ("corvanta-" + std::to_string(geteuid()));
  std::string path;
  // The strict umask covers only the creating call and is restored before the first assertion can
  // leave the test.
  mode_t old = umask(077);
  bool ok = GetUserFolder(Folder::kTemporary, &path);
  umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(path, expected);
  struct stat info {};
  // lstat does not follow links, so this checks the folder itself. The mask 07777 also rules out
  // set-ID and sticky bits.
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(GetUserFolder(Folder::kTemporary, &path));  // an existing one is fine

  // Others may now read and enter the folder, which is enough for it to be refused although the
  // owner is right.
  chmod(expected.c_str(), 0755);
  EXPECT_FALSE(GetUserFolder(Folder::kTemporary, &path));
  EXPECT_NE(std::strstr(Error::GetRecords()->text, "not a private folder"), nullptr);
  rmdir(expected.c_str());
  // A link planted in its place is refused, even to a private folder.
  std::string elsewhere = scratch / "elsewhere";
  mkdir(elsewhere.c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.c_str(), expected.c_str()), 0);
  // The link's target would pass the mode check, so the refusal must come from looking at the link
  // itself.
  EXPECT_FALSE(GetUserFolder(Folder::kTemporary, &path));
}

// The runtime folder counts only when nobody else can create files in it.
TEST(UserFolders, RuntimeFolderIsThePrivateSessionFolderElseTheTemporaryOne) {
  ScratchFolder scratch;
  EnvGuard corvantaHome("CORVANTA_HOME", nullptr);
  EnvGuard temporary("TMPDIR", scratch.path().c_str());
  const std::string fallback = scratch / ("corvanta-" + std::to_string(geteuid()));
  const std::string session = scratch / "run";
  mkdir(session.c_str(), 0700);
  // mkdir leaves the mode to the umask; chmod makes it exact, so each case fails or passes for the
  // intended reason alone.
  chmod(session.c_str(), 0700);
  const std::string shared = scratch / "shared";
  mkdir(shared.c_str(), 0777);
  // The sticky bit, as on a shared temporary folder, stops users from deleting each other's files
  // but not from creating new ones, so this folder must be passed over.
  chmod(shared.c_str(), 01777);
  const std::string link = scratch / "link";
  ASSERT_EQ(symlink(session.c_str(), link.c_str()), 0);
  struct Case {
    const char* name;
    const char* variable;  // XDG_RUNTIME_DIR; null: unset
    std::string expected;
  } cases[] = {
      {"private session folder", session.c_str(), session},
      {"folder others may write", shared.c_str(), fallback},
      {"link to a private folder", link.c_str(), fallback},
      {"relative", "run", fallback},
      {"unset", nullptr, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard runtime("XDG_RUNTIME_DIR", c.variable);
    std::string path;
    // An unsuitable runtime folder is not an error: the call succeeds and gives the temporary
    // folder instead.
    ASSERT_TRUE(GetUserFolder(Folder::kRuntime, &path));
    EXPECT_EQ(path, c.expected);
  }
  // The home override hides the session's folder, as it hides the other XDG folders.
  EnvGuard override("CORVANTA_HOME", scratch.path().c_str());
  EnvGuard runtime("XDG_RUNTIME_DIR", session.c_str());
  std::string path;
  ASSERT_TRUE(GetUserFolder(Folder::kRuntime, &path));
  // The session folder is private and would have been accepted without CORVANTA_HOME, so the
  // override alone leads to the fallback.
  EXPECT_EQ(path, fallback);
}

}  // namespace
}  // namespace Corvanta::System
